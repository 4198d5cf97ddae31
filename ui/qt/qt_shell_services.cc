/*
 * Implements the shell services of one Qt dialog window: choosing a folder through the injected
 * chooser, opening a file in a separately started editor, and showing a help popup below a
 * control. The chooser and message-box functions are copied from `DialogServices` at construction,
 * and the owner widget parents every popup and message. `open_in_editor` hands a report closure to
 * `start_watched_program`. That closure runs at once when the start fails, or later from the event
 * loop when the program exits with a non-zero status. The help popup is made on first use and
 * reused; it is held in a `QPointer`, so a destroyed popup is made anew.
 */
#include "ui/qt/qt_shell_services.h"

#include <QFileInfo>

#include "ui/help_map.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/watched_process.h"

namespace tx8conv {
namespace {

// The widest a help popup grows before it wraps its lines.
constexpr int kHelpPopupWidth = 320;

// A help text in a popup window that any click or key closes, as a help engine's popup.
class HelpPopup : public QLabel {
 public:
  // `Qt::Popup` makes this a top-level popup window, so Qt closes it on a click outside it as
  // well. Parenting it to `owner` lets the owner window delete it.
  explicit HelpPopup(QWidget& owner) : QLabel(&owner, Qt::Popup) {
    setObjectName(kHelpPopupName);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMargin(6);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setMaximumWidth(kHelpPopupWidth);
  }

 protected:
  // Any press inside the popup closes it too, so any click closes it.
  void mousePressEvent(QMouseEvent*) override { close(); }
  void keyPressEvent(QKeyEvent*) override { close(); }
};

}  // namespace

std::string editor_not_started_message(std::string_view program, bool from_environment) {
  std::string text = "Die Datei kann nicht angezeigt werden: ";
  if (from_environment) {
    text += "Der Editor \"" + std::string(program) + "\" aus TX8CONV_EDITOR";
  } else {
    text += "TX8CONV_EDITOR ist nicht gesetzt, und der Dateiöffner des Desktops \"" +
            std::string(program) + "\"";
  }
  return text +
         " konnte nicht gestartet werden.\rBitte tragen Sie in die Umgebungsvariable "
         "TX8CONV_EDITOR ein Programm ein, das Textdateien anzeigt (z. B. "
         "TX8CONV_EDITOR=mousepad), und starten Sie tx8conv-gui neu.";
}

QtShellServices::QtShellServices(QWidget& owner, const DialogServices& services)
    : owner_(owner), choose_folder_(services.choose_folder), show_message_(services.show_message) {}

std::optional<std::string> QtShellServices::pick_folder(std::string_view current_folder) {
  const QString folder =
      QString::fromUtf8(current_folder.data(), static_cast<qsizetype>(current_folder.size()));
  // Carriage returns in the title become line breaks, and the current folder is appended after
  // them.
  const QString title = QString::fromUtf8(kFolderPickerTitle.data(), kFolderPickerTitle.size())
                            .replace(u'\r', u'\n') +
                        folder;
  const std::optional<QString> chosen = choose_folder_(&owner_, title, folder);
  // A cancelled chooser gives no value, and that passes through as `std::nullopt`.
  if (!chosen) return std::nullopt;
  return chosen->toStdString();
}

void QtShellServices::open_in_editor(const std::string& file_path,
                                     const std::string& working_folder) {
  // A variable that is set but empty counts as unset, so `TX8CONV_EDITOR=` falls back to
  // `xdg-open`.
  const bool from_environment = !qEnvironmentVariableIsEmpty("TX8CONV_EDITOR");
  const QString editor =
      from_environment ? qEnvironmentVariable("TX8CONV_EDITOR") : QStringLiteral("xdg-open");
  // The path is made absolute against this process's current folder, so the editor's own working
  // folder cannot change which file it names.
  const QString file = QFileInfo(QString::fromStdString(file_path)).absoluteFilePath();
  // An editor that ends with a failure showed nothing either: the same message, later.
  const auto report = [owner = &owner_, show = show_message_,
                       text = editor_not_started_message(editor.toStdString(), from_environment)] {
    const ArrowCursorWhileOpen arrow;
    show(owner, {text, "", MessageButtons::kOk, MessageIcon::kWarning});
  };
  // A `false` result means the process never started, so the same report runs right away.
  if (!start_watched_program(editor, {file}, QString::fromStdString(working_folder), owner_,
                             report))
    report();
}

void QtShellServices::show_control_help(int control_id) {
  const std::string_view topic = help_topic(help_context(control_id));
  const QWidget* control = find_control(owner_, control_id);
  // Without a help text or a matching control, nothing is shown.
  if (topic.empty() || control == nullptr) return;
  if (help_popup_.isNull()) help_popup_ = new HelpPopup(owner_);
  help_popup_->setText(QString::fromUtf8(topic.data(), static_cast<qsizetype>(topic.size())));
  // The popup is resized to the new text before it is moved, so it wraps at `kHelpPopupWidth`.
  help_popup_->adjustSize();
  // Places the popup's top-left corner at the control's bottom-left corner, in screen coordinates.
  help_popup_->move(control->mapToGlobal(QPoint(0, control->height())));
  help_popup_->show();
}

void QtShellServices::quit_help() {
  // Only hides the popup, so `show_control_help` can reuse it.
  if (!help_popup_.isNull()) help_popup_->hide();
}

}  // namespace tx8conv
