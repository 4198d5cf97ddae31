// Starts a program that runs on its own, such as the editor of "Datei anschauen", and tells
// when it fails, also after it started: a desktop opener such as xdg-open starts, finds no
// program for the file and ends with a failure status (xdg-open with 4), having shown
// nothing.
//
// The program gets a session of its own, the given working folder and this process's
// environment and standard streams. Nothing waits for it, and it outlives this process.
// It is watched from the event loop through a Linux process file descriptor; a kernel
// without one (before 5.3) lets it start unwatched.
#ifndef TX8CONV_UI_QT_WATCHED_PROCESS_H_
#define TX8CONV_UI_QT_WATCHED_PROCESS_H_

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tx8conv {

// Starts `program` (a path, or a name looked for in PATH) with `arguments` in
// `working_folder`. Returns false when it does not start. When it ends with an exit status
// other than 0, `on_failure` runs in the event loop, unless `context` is gone by then.
bool start_watched_program(const QString& program, const QStringList& arguments,
                           const QString& working_folder, QObject& context,
                           std::function<void()> on_failure);

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_WATCHED_PROCESS_H_
