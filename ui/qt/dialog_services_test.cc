#include "ui/qt/dialog_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "ui/qt/qt_test_support.h"
#include "ui/scripted_view.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

TEST(MessageBoxTest, RealBoxShowsTheMessageAndGivesYesOnlyForJa) {
  struct Row {
    const char* name;
    UserMessage message;
    QMessageBox::Icon icon;
    const char* press;  // the text of the button to press
    bool yes;
  };
  const Row rows[] = {
      {"Yes",
       {"Frage\rzweite Zeile", "/ziel", MessageButtons::kYesNo, MessageIcon::kWarning},
       QMessageBox::Warning,
       "&Ja",
       true},
      {"No",
       {"Soll <b>nicht</b>?", "", MessageButtons::kYesNo, MessageIcon::kQuestion},
       QMessageBox::Question,
       "&Nein",
       false},
      {"OK",
       {"Die Zeichen \\/:\"<>|", "", MessageButtons::kOk, MessageIcon::kNone},
       QMessageBox::NoIcon,
       "OK",
       false},
  };
  QWidget owner;
  owner.show();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    when_modal_opens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->parentWidget(), &owner);
      EXPECT_EQ(box->text(), QString::fromStdString(row.message.text).replace('\r', '\n'));
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      if (row.message.caption.empty()) {
        EXPECT_TRUE(shows_blank_caption(*box)) << "'" << box->windowTitle().toStdString() << "'";
      } else {
        EXPECT_EQ(box->windowTitle(), QString::fromStdString(row.message.caption));
      }
      EXPECT_EQ(box->icon(), row.icon);
      EXPECT_EQ(box->buttons().size(), row.message.buttons == MessageButtons::kYesNo ? 2 : 1);
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == row.press) QTest::mouseClick(button, Qt::LeftButton);
      }
    });
    EXPECT_EQ(show_message_box(&owner, row.message), row.yes);
  }
}

TEST(FolderChooserTest, StartsAtTheFolderAndGivesAnExistingFolderOrNothing) {
  ScopedWorkFolder work;
  fs::create_directories("werk statt/neu");
  const QString start = QString::fromStdString((work.path() / "werk statt").string());
  const QString next = start + "/neu";
  struct Row {
    const char* name;
    QString start_folder;
    QString expected_directory;  // where the chooser opens; empty: its own default
    QString moves_to;            // empty: stays where it opened
    bool accept;
    std::optional<QString> result;
  };
  const Row rows[] = {
      {"accepted where it opened", start, start, "", true, start},
      {"moved to a sub-folder", start, start, next, true, next},
      {"relative start folder", "werk statt", start, "", true, start},
      {"cancelled", start, start, next, false, std::nullopt},
      {"start folder missing", start + "/fehlt", "", "", false, std::nullopt},
  };
  QWidget owner;
  owner.show();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    when_modal_opens([&](QWidget* modal) {
      EXPECT_EQ(modal->parentWidget(), &owner);
      auto* title = modal->findChild<QLabel*>("folder_chooser_title");
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->text(), "Aktuelles Verzeichnis:\n" + row.start_folder);
      auto* folders = modal->findChild<QFileDialog*>();
      ASSERT_NE(folders, nullptr);
      EXPECT_TRUE(folders->testOption(QFileDialog::DontUseNativeDialog));
      if (row.expected_directory.isEmpty()) {
        EXPECT_NE(folders->directory().absolutePath(), row.start_folder);
      } else {
        EXPECT_EQ(folders->directory().absolutePath(), row.expected_directory);
      }
      if (!row.moves_to.isEmpty()) folders->setDirectory(row.moves_to);
      if (row.accept) {
        for (QPushButton* button : folders->findChildren<QPushButton*>()) {
          if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
        }
      } else {
        QTest::keyClick(modal, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(
        choose_folder(&owner, "Aktuelles Verzeichnis:\n" + row.start_folder, row.start_folder),
        row.result);
  }
}

}  // namespace
}  // namespace tx8conv
