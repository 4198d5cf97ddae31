// The modal windows that the Qt dialogs open besides themselves, behind functions that a
// test can replace: the message box and the folder chooser. Both block until the user
// has answered, while the windows behind them keep repainting.
#ifndef TX8CONV_UI_QT_DIALOG_SERVICES_H_
#define TX8CONV_UI_QT_DIALOG_SERVICES_H_

#include <QString>
#include <QTranslator>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/dialog_view.h"

namespace tx8conv {

// Shows `message` owned by `owner`. Returns true only for the answer Yes.
using MessageBoxFunction = std::function<bool(QWidget* owner, const UserMessage& message)>;
// Lets the user choose an existing folder, starting at `start_folder` when that names one,
// under `title`. Returns the folder's absolute path, or nothing when the user cancelled.
using FolderChooser = std::function<std::optional<QString>(QWidget* owner, const QString& title,
                                                           const QString& start_folder)>;

// A QMessageBox with the message's text, caption, icon and buttons ("Ja"/"Nein" or "OK").
// An empty caption shows as an empty caption: the title is one blank.
bool show_message_box(QWidget* owner, const UserMessage& message);

// A non-native folder chooser, as the shell's picker does it: the title text above the
// folders, the start folder selected among the folders of its parent, only existing folders
// accepted. It opens centred over the owner's window, in a size of its own that shows the
// folder list's columns whole, and keeps no history (Qt's file dialog would write one into
// the user's QtProject.conf).
std::optional<QString> choose_folder(QWidget* owner, const QString& title,
                                     const QString& start_folder);

// Loads Qt's own texts (context menus, the folder chooser's column heads and file type) in
// German from Qt's translations folder into `translator` and installs it in the
// application. Returns false when they are not there (Debian's qt6-translations-l10n);
// Qt's English texts stay then.
bool install_german_qt_texts(QTranslator& translator);

struct DialogServices {
  MessageBoxFunction show_message = show_message_box;
  FolderChooser choose_folder = tx8conv::choose_folder;
};

// While a wait cursor is shown, puts the normal arrow over the windows opened meanwhile.
class ArrowCursorWhileOpen {
 public:
  ArrowCursorWhileOpen();
  ArrowCursorWhileOpen(const ArrowCursorWhileOpen&) = delete;
  ArrowCursorWhileOpen& operator=(const ArrowCursorWhileOpen&) = delete;
  ~ArrowCursorWhileOpen();

 private:
  bool active_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_DIALOG_SERVICES_H_
