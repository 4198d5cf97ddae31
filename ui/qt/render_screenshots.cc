// Renders both dialogs, filled with sample inputs, and the folder chooser of "Ändern" to
// PNG files for the documentation:
//   render_screenshots <folder>
// writes <folder>/main_dialog_qt.png, <folder>/missing_parameters_qt.png,
// <folder>/folder_chooser_qt.png and <folder>/closing_message_qt.png. Runs headless on the
// offscreen platform unless another one is chosen, with Qt's German texts when they are installed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <cstdio>
#include <string>

#include "engine/batch.h"
#include "settings/saved_options.h"
#include "ui/qt/dialog_services.h"
#include "ui/qt/qt_main_dialog.h"
#include "ui/qt/qt_missing_parameter_dialog.h"

namespace tx8conv {
namespace {

// The main dialog as a shop would see it after a few runs.
bool render_main_dialog(const QString& file) {
  QTemporaryDir start_folder;
  if (!start_folder.isValid()) return false;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(start_folder.path());
  SavedOptions options;
  options.source_folder = "/home/werkstatt/Programme/TX8";
  options.target_folder = "/home/werkstatt/Programme/TX8D";
  options.file_mask = "*.CNC";
  options.extension = "CN1";
  options.prefix = "%(10)";
  save_saved_options(std::string(kOptionsFileName), options);
  QtMainDialog dialog;
  QDir::setCurrent(previous);
  return dialog.grab().save(file);
}

// A cut-off cycle whose program never gave the material diameter.
bool render_missing_parameters(const QString& file) {
  PartingParameters parting;
  parting.input_path = "/home/werkstatt/Programme/TX8/WELLE 12.CNC";
  parting.source_folder = "/home/werkstatt/Programme/TX8";
  parting.parameter_set = ParameterSet::kCutOff;
  parting.parting_feed = 0.08;
  parting.part_length = 42.5;
  parting.parting_speed = 1800;
  parting.parting_tool_width = 3;
  parting.zero_point = 0;
  const DialogServices services;
  QtMissingParameterDialog dialog(parting, services, nullptr);
  return dialog.grab().save(file);
}

// The chooser as "Ändern" opens it over the main dialog for a shop's source folder, once
// its folder list has been read.
bool render_folder_chooser(const QString& file) {
  QTemporaryDir shop(QDir::tempPath() + QStringLiteral("/werkstatt-XXXXXX"));
  if (!shop.isValid()) return false;
  const QDir programs(shop.filePath(QStringLiteral("Programme")));
  for (const char* name : {"Archiv", "TX8", "TX8D"}) programs.mkpath(QString::fromUtf8(name));
  const QString source = programs.filePath(QStringLiteral("TX8"));
  QtMainDialog dialog;
  dialog.show();
  bool saved = false;
  auto* poll = new QTimer(&dialog);
  QElapsedTimer waited;
  waited.start();
  QObject::connect(poll, &QTimer::timeout, poll, [&] {
    QWidget* chooser = QApplication::activeModalWidget();
    auto* list = chooser != nullptr ? chooser->findChild<QTreeView*>() : nullptr;
    // All three folders read and sorted by name.
    const bool listed = list != nullptr && list->model()->rowCount(list->rootIndex()) == 3 &&
                        list->model()->index(0, 0, list->rootIndex()).data() == "Archiv";
    if (!listed && waited.elapsed() < 5000) return;
    poll->stop();
    if (chooser == nullptr) return;
    saved = listed && chooser->grab().save(file);
    static_cast<QDialog*>(chooser)->reject();
  });
  poll->start(20);
  const QString title =
      QString::fromUtf8(kFolderPickerTitle.data(), kFolderPickerTitle.size()).replace(u'\r', u'\n');
  choose_folder(&dialog, title + source, source);
  return saved;
}

// The closing message of a run that left subroutine calls as they were, without a map.
bool render_closing_message(const QString& file) {
  QtMainDialog dialog;
  dialog.show();
  bool saved = false;
  QTimer::singleShot(0, &dialog, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    saved = box->grab().save(file);
    static_cast<QDialog*>(box)->accept();
  });
  show_message_box(&dialog,
                   {closing_message(kRunSucceededMessage, 12, "/home/werkstatt/Varsik.INI"), "",
                    MessageButtons::kOk, MessageIcon::kNone});
  return saved;
}

}  // namespace
}  // namespace tx8conv

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTranslator qt_texts;
  tx8conv::install_german_qt_texts(qt_texts);
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_screenshots <folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const bool written =
      tx8conv::render_main_dialog(folder.filePath(QStringLiteral("main_dialog_qt.png"))) &&
      tx8conv::render_missing_parameters(
          folder.filePath(QStringLiteral("missing_parameters_qt.png"))) &&
      tx8conv::render_folder_chooser(folder.filePath(QStringLiteral("folder_chooser_qt.png"))) &&
      tx8conv::render_closing_message(folder.filePath(QStringLiteral("closing_message_qt.png")));
  if (!written) std::fprintf(stderr, "render_screenshots: cannot write into %s\n", argv[1]);
  return written ? 0 : 1;
}
