#include "ui/qt/dialog_services.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace tx8conv {
namespace {

QMessageBox::Icon icon_of(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// Lists the folders beside `folder` with `folder` selected, as the shell's picker starts;
// a root folder, which has no parent, is listed itself.
void select_folder(QFileDialog& folders, const QString& folder) {
  QDir parent(QDir::cleanPath(folder));
  const QString name = parent.dirName();
  if (!parent.cdUp()) {
    folders.setDirectory(QDir::cleanPath(folder));
    return;
  }
  folders.setDirectory(parent);
  folders.selectFile(name);
}

// Sizes `chooser` to fit inside the frame of `window` where it can be that small, and
// centres it there, on the screen: it opens over the dialog that asked for it, as the
// shell's picker does, not where a larger window would be pushed (the screen's corner).
void place_over(QDialog& chooser, const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QSize decoration = frame.size() - window.geometry().size();
  const QSize size =
      chooser.sizeHint().boundedTo(frame.size() - decoration).expandedTo(chooser.minimumSizeHint());
  chooser.resize(size);
  QRect placed(QPoint(), size + decoration);
  placed.moveCenter(frame.center());
  if (const QScreen* screen = window.screen()) {
    const QRect area = screen->availableGeometry();
    const QPoint last = area.topLeft() + QPoint(area.width(), area.height()) -
                        QPoint(placed.width(), placed.height());
    placed.moveTo(std::max(area.left(), std::min(placed.left(), last.x())),
                  std::max(area.top(), std::min(placed.top(), last.y())));
  }
  chooser.move(placed.topLeft());
}

}  // namespace

bool show_message_box(QWidget* owner, const UserMessage& message) {
  QMessageBox box(owner);
  // An empty title would show the program's name (Qt and the window manager put it there);
  // a blank shows nothing.
  box.setWindowTitle(message.caption.empty() ? QStringLiteral(" ")
                                             : QString::fromStdString(message.caption));
  box.setTextFormat(Qt::PlainText);  // "<>|" is text, never markup
  box.setText(QString::fromStdString(message.text).replace(u'\r', u'\n'));
  box.setIcon(icon_of(message.icon));
  if (message.buttons == MessageButtons::kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> choose_folder(QWidget* owner, const QString& title,
                                     const QString& start_folder) {
  QDialog chooser(owner);
  chooser.setWindowTitle(QStringLiteral("Ordner suchen"));
  chooser.setObjectName(QStringLiteral("folder_chooser"));
  auto* layout = new QVBoxLayout(&chooser);
  auto* title_label = new QLabel(title, &chooser);
  title_label->setObjectName(QStringLiteral("folder_chooser_title"));
  title_label->setTextFormat(Qt::PlainText);
  layout->addWidget(title_label);

  auto* folders = new QFileDialog(&chooser);
  folders->setWindowFlags(Qt::Widget);
  folders->setOption(QFileDialog::DontUseNativeDialog);
  folders->setOption(QFileDialog::ShowDirsOnly);
  folders->setFileMode(QFileDialog::Directory);
  folders->setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
  folders->setLabelText(QFileDialog::FileName, QStringLiteral("Ordner:"));
  folders->setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
  folders->setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
  folders->setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
  const QFileInfo start(start_folder);
  if (!start_folder.isEmpty() && start.isDir()) select_folder(*folders, start.absoluteFilePath());
  layout->addWidget(folders);
  QObject::connect(folders, &QFileDialog::finished, &chooser, &QDialog::done);
  if (owner != nullptr) place_over(chooser, *owner->window());

  if (chooser.exec() != QDialog::Accepted || folders->selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  const QFileInfo chosen(folders->selectedFiles().constFirst());
  if (!chosen.isDir()) return std::nullopt;
  return QDir::toNativeSeparators(QDir::cleanPath(chosen.absoluteFilePath()));
}

bool install_german_qt_texts(QTranslator& translator) {
  if (!translator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(&translator);
}

ArrowCursorWhileOpen::ArrowCursorWhileOpen() : active_(QApplication::overrideCursor() != nullptr) {
  if (active_) QApplication::setOverrideCursor(Qt::ArrowCursor);
}

ArrowCursorWhileOpen::~ArrowCursorWhileOpen() {
  if (active_) QApplication::restoreOverrideCursor();
}

}  // namespace tx8conv
