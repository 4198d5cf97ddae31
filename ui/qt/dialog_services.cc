#include "ui/qt/dialog_services.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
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

// The lines of text that the chooser's height holds: room for a folder's sub-folders
// without the screen-high window that its size hint asks for.
constexpr int kChooserLines = 30;

// Gives `chooser` a size of its own, as wide as its size hint (the folder list then shows
// every column whole beside the places) and kChooserLines high, and centres it over the
// frame of `window`, as the shell's picker opens over the dialog that asked for it; the
// screen's free area bounds both.
void place_over(QDialog& chooser, const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QSize decoration = frame.size() - window.geometry().size();
  const QRect area = window.screen() != nullptr ? window.screen()->availableGeometry()
                                                : QRect(frame.topLeft(), QSize(1 << 16, 1 << 16));
  const QSize size = QSize(chooser.sizeHint().width(),
                           std::min(chooser.sizeHint().height(),
                                    kChooserLines * chooser.fontMetrics().lineSpacing()))
                         .expandedTo(chooser.minimumSizeHint())
                         .boundedTo(area.size() - decoration);
  chooser.resize(size);
  QRect placed(QPoint(), size + decoration);
  placed.moveCenter(frame.center());
  const QPoint last = area.topLeft() + QPoint(area.width(), area.height()) -
                      QPoint(placed.width(), placed.height());
  placed.moveTo(std::max(area.left(), std::min(placed.left(), last.x())),
                std::max(area.top(), std::min(placed.top(), last.y())));
  chooser.move(placed.topLeft());
}

// Lets the columns of the folder list (size, type, date) take the width of what they
// show, and the names the rest: Qt's file dialog sets them for English words, so a German
// type ("Verzeichnis") or date would be cut.
void fit_columns(QFileDialog& folders) {
  auto* list = folders.findChild<QTreeView*>();
  if (list == nullptr) return;
  QHeaderView* header = list->header();
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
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

  // Qt's file dialog keeps a history (folders visited, column widths, places) in the user's
  // QtProject.conf, which every Qt program shares and which stays behind when the package
  // is removed. The chooser keeps none: its settings go where no file can be.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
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
  fit_columns(*folders);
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
