#include "ui/qt/dialog_services.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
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

// As the shell's picker: the chooser opens over its owner, showing the folder of the field
// selected in its parent folder, and gives the folder chosen, absolute.
TEST(FolderChooserTest, OpensOverTheOwnerWithTheFolderSelected) {
  ScopedWorkFolder work;
  fs::create_directories("werk statt/neu");
  const QString parent = QString::fromStdString(work.path().string());
  const QString start = parent + "/werk statt";
  const QString next = start + "/neu";
  struct Row {
    const char* name;
    QString start_folder;
    QString shown_directory;  // whose folders the chooser lists; empty: its own default
    QString selected;         // what OK would give as it opened
    QString typed;            // typed into the chooser's folder field; empty: nothing
    bool accept;
    std::optional<QString> result;
  };
  const Row rows[] = {
      {"accepted as it opened", start, parent, start, "", true, start},
      {"trailing separator", start + "/", parent, start, "", true, start},
      {"a sub-folder typed", start, parent, start, next, true, next},
      {"relative start folder", "werk statt", parent, start, "", true, start},
      {"root folder", "/", "/", "/", "", true, "/"},
      {"cancelled", start, parent, start, next, false, std::nullopt},
      {"start folder missing", start + "/fehlt", "", "", "", false, std::nullopt},
  };
  QWidget owner;
  owner.setGeometry(60, 40, 680, 520);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    when_modal_opens([&](QWidget* modal) {
      EXPECT_EQ(modal->parentWidget(), &owner);
      const QPoint off_centre = modal->frameGeometry().center() - owner.frameGeometry().center();
      EXPECT_LE(off_centre.manhattanLength(), 2)
          << "opened at " << modal->x() << "," << modal->y() << ", not over its owner";
      // A size of its own, not the owner's: as wide as it asks to be.
      EXPECT_GE(modal->width(), modal->sizeHint().width());
      auto* title = modal->findChild<QLabel*>("folder_chooser_title");
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->text(), "Aktuelles Verzeichnis:\n" + row.start_folder);
      auto* folders = modal->findChild<QFileDialog*>();
      ASSERT_NE(folders, nullptr);
      EXPECT_TRUE(folders->testOption(QFileDialog::DontUseNativeDialog));
      if (row.shown_directory.isEmpty()) {
        EXPECT_NE(folders->directory().absolutePath(), row.start_folder);
      } else {
        EXPECT_EQ(folders->directory().absolutePath(), row.shown_directory);
        EXPECT_EQ(folders->selectedFiles(), QStringList{row.selected});
      }
      if (!row.typed.isEmpty()) {
        auto* folder_field = folders->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(folder_field, nullptr);
        // Set whole, with nothing selected in the list: typed key by key, the field's
        // completer may take keys away as soon as the folder's listing arrives, which comes
        // at another moment on every run.
        for (QAbstractItemView* view : folders->findChildren<QAbstractItemView*>())
          if (view->selectionModel()) view->selectionModel()->clearSelection();
        folder_field->setText(row.typed);
        EXPECT_EQ(folders->selectedFiles(), QStringList{row.typed});
      }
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

// The chooser keeps no history: Qt's file dialog would write the folders visited into the
// user's configuration folder (QtProject.conf), shared by every Qt program and left behind
// when the package is removed.
TEST(FolderChooserTest, WritesNoHistory) {
  ScopedWorkFolder work;
  const fs::path configuration = work.path() / "config";
  fs::create_directory(configuration);
  fs::create_directory("Programme");
  // The user's configuration folder, here a fresh one.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(configuration.string()));
  QWidget owner;
  owner.show();
  when_modal_opens([](QWidget* modal) {
    for (QPushButton* button : modal->findChildren<QPushButton*>()) {
      if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  const QString start = QDir::current().absoluteFilePath("Programme");

  EXPECT_EQ(choose_folder(&owner, "Aktuelles Verzeichnis:", start), start);

  EXPECT_TRUE(fs::is_empty(configuration)) << fs::directory_iterator(configuration)->path();
}

// Qt's own words in the chooser (column heads, the file type) come from Qt's German
// translations, which the setup installs (qt6-translations-l10n).
TEST(FolderChooserTest, SpeaksGermanWithQtsTranslations) {
  QTranslator translator;
  ASSERT_TRUE(install_german_qt_texts(translator)) << "Qt's German translations are missing";
  ScopedWorkFolder work;
  QWidget owner;
  owner.show();
  when_modal_opens([&](QWidget* modal) {
    auto* list = modal->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    QStringList heads;
    for (int column = 0; column < list->model()->columnCount(); ++column)
      heads << list->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(heads, (QStringList{"Name", "Größe", "Typ", "Änderungsdatum"}));
    auto* file_type = modal->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(file_type, nullptr);
    EXPECT_EQ(file_type->currentText(), "Verzeichnisse");
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  choose_folder(&owner, "Aktuelles Verzeichnis:", QString::fromStdString(work.path().string()));
  QCoreApplication::removeTranslator(&translator);
}

}  // namespace
}  // namespace tx8conv
