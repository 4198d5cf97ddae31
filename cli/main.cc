// tx8conv: converts a folder of TX8 programs to TX8D from the command line.
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "cli/terminal_front_end.h"
#include "frontend/input_checks.h"
#include "record/record_file.h"
#include "record/recording_front_end.h"

namespace {

// The signal that asks the run to end. A signal handler can reach nothing but a static
// object; only the handler writes it, and lock-free atomics are safe there.
std::atomic<int> interrupt_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32

// Ctrl-C and Ctrl-Break end the run as SIGINT does elsewhere; the handler runs on a thread
// of its own, and the run ends at its next step.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupt_signal.store(SIGINT);
  return TRUE;
}

void catch_interrupts() { SetConsoleCtrlHandler(on_console_event, TRUE); }

// The arguments as UTF-8, the program's text everywhere: main's argv would hold them in the
// ANSI code page, which cannot name every file.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> utf8;
  for (int i = 1; wide && i < count; ++i) {
    std::string argument(WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr),
                         '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), static_cast<int>(argument.size()),
                        nullptr, nullptr);
    argument.pop_back();  // the terminator
    utf8.push_back(std::move(argument));
  }
  LocalFree(wide);
  return utf8;
}

// True for a console; the null device, which the C library also counts as a terminal, is not.
bool is_terminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

// The program writes UTF-8; a console shows it once told so.
void prepare_output() {
  if (is_terminal(1) || is_terminal(2)) SetConsoleOutputCP(CP_UTF8);
}

#else

void on_signal(int number) { interrupt_signal.store(number); }

// SIGINT, SIGTERM and SIGHUP end the run at its next step. Without SA_RESTART a prompt that
// waits for an answer stops waiting; a second signal ends the process at once. A signal
// that the caller ignores (nohup, a background job of a script) stays ignored.
void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool is_terminal(int fd) { return isatty(fd) != 0; }

void prepare_output() {}

#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace tx8conv;
  prepare_output();
  const ParsedCommandLine parsed = parse_command_line(arguments(argc, argv));
  if (parsed.status == ParseStatus::kShowText) {
    std::cout << parsed.text;
    return kExitAllConverted;
  }
  if (parsed.status == ParseStatus::kInvalid) {
    print_notices({{Notice::Kind::kError, parsed.text}}, false, std::cerr);
    return kExitInvalid;
  }

  const bool stdin_is_terminal = is_terminal(0);
  PreparedRun prepared = prepare_run(parsed.arguments, {startup_folder(), stdin_is_terminal});
  print_notices(prepared.notices, prepared.quiet, std::cerr);
  if (!prepared.ready) return kExitInvalid;

  TerminalFrontEnd front_end({std::cin, std::cout, std::cerr, stdin_is_terminal, is_terminal(2)},
                             {prepared.missing, prepared.quiet, prepared.run.dry_run});
  if (prepared.mode == RunMode::kDryRun) prepared.run.observer = &front_end;
  prepared.run.interrupt = &interrupt_signal;

  // The record, the answers of an earlier one and a check go through a recording front end;
  // a plain run talks to the terminal directly.
  std::unique_ptr<RecordWriter> record;
  if (!prepared.report_path.empty()) {
    record = make_record_writer(prepared.report_path);
    const RunHeader header{TX8CONV_VERSION, iso_time(now_seconds()), prepared.mode,
                           prepared.options, record_map(prepared.run.map_file_path)};
    if (!record->begin(header)) {
      print_notices({{Notice::Kind::kError, "Das Protokoll \"" + prepared.report_path +
                                                "\" kann nicht angelegt werden."}},
                    false, std::cerr);
      return kExitInvalid;
    }
  }
  RecordingFrontEnd recording(front_end, record.get(),
                              prepared.answers ? &*prepared.answers : nullptr, prepared.mode);
  const bool plain = !record && !prepared.answers && prepared.mode != RunMode::kCheck;

  catch_interrupts();
  const auto start = std::chrono::steady_clock::now();
  const BatchSummary summary =
      run_batch(prepared.run, plain ? static_cast<RunFrontEnd&>(front_end) : recording);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  front_end.print_summary(summary, elapsed.count());
  if (summary.interrupted_by != 0) front_end.report_interrupt(summary.interrupted_by);

  int status = exit_status(summary);
  if (prepared.mode == RunMode::kCheck) {
    for (const CheckFinding& finding : recording.findings())
      std::cout << check_line(finding) << "\n";
    std::cout << std::flush;
    if (status == kExitAllConverted && !recording.findings().empty()) status = kExitIncomplete;
  }
  if (record && !record->finish({iso_time(now_seconds()), summary, recording.check_totals()})) {
    print_notices({{Notice::Kind::kError, "Das Protokoll \"" + prepared.report_path +
                                              "\" konnte nicht geschrieben werden."}},
                  false, std::cerr);
    if (status == kExitAllConverted) status = kExitIncomplete;
  }
  return status;
}
