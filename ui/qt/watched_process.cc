#include "ui/qt/watched_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <string>
#include <vector>

extern char** environ;

namespace tx8conv {
namespace {

// Waits in the event loop for the end of one started program, reaps it and reports a
// failure. Owned by the context; when that goes first, the program runs on unwatched (and
// is reaped by the system once this process has ended).
class ExitWatch : public QObject {
 public:
  ExitWatch(pid_t pid, int process_fd, QObject& context, std::function<void()> on_failure)
      : QObject(&context),
        pid_(pid),
        process_fd_(process_fd),
        on_failure_(std::move(on_failure)),
        notifier_(process_fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { ended(); });
  }
  ~ExitWatch() override { ::close(process_fd_); }

 private:
  // The process file descriptor turns readable when the program has ended.
  void ended() {
    notifier_.setEnabled(false);
    int status = 0;
    const bool failed =
        ::waitpid(pid_, &status, WNOHANG) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) != 0;
    // The report may open a modal box; the watch goes once the event loop is back.
    const std::function<void()> report = std::move(on_failure_);
    deleteLater();
    if (failed) report();
  }

  pid_t pid_;
  int process_fd_;
  std::function<void()> on_failure_;
  QSocketNotifier notifier_;
};

}  // namespace

bool start_watched_program(const QString& program, const QStringList& arguments,
                           const QString& working_folder, QObject& context,
                           std::function<void()> on_failure) {
  std::vector<std::string> words{program.toStdString()};
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string folder = working_folder.toStdString();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own, no signal blocked, and a broken pipe ends it as usual.
  sigset_t no_signal, broken_pipe;
  sigemptyset(&no_signal);
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &no_signal);
  posix_spawnattr_setsigdefault(&attributes, &broken_pipe);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // Fails also when the program cannot be run or the folder cannot be entered.
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;

  const int process_fd = pidfd_open(pid, 0);
  if (process_fd >= 0) new ExitWatch(pid, process_fd, context, std::move(on_failure));
  return true;
}

}  // namespace tx8conv
