// tx8conv: converts a folder of TX8 programs to TX8D from the command line.
#include <chrono>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include "cli/command_line.h"
#include "cli/terminal_front_end.h"
#include "ui/input_checks.h"

int main(int argc, char** argv) {
  using namespace tx8conv;
  const ParsedCommandLine parsed =
      parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.status == ParseStatus::kShowText) {
    std::cout << parsed.text;
    return kExitAllConverted;
  }
  if (parsed.status == ParseStatus::kInvalid) {
    print_notices({{Notice::Kind::kError, parsed.text}}, false, std::cerr);
    return kExitInvalid;
  }

  const bool stdin_is_terminal = isatty(0) != 0;
  PreparedRun prepared = prepare_run(parsed.arguments, {startup_folder(), stdin_is_terminal});
  print_notices(prepared.notices, prepared.quiet, std::cerr);
  if (!prepared.ready) return kExitInvalid;

  TerminalFrontEnd front_end({std::cin, std::cout, std::cerr, stdin_is_terminal, isatty(2) != 0},
                             {prepared.missing, prepared.quiet, prepared.run.dry_run});
  if (prepared.run.dry_run) prepared.run.observer = &front_end;
  const auto start = std::chrono::steady_clock::now();
  const BatchSummary summary = run_batch(prepared.run, front_end);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  front_end.print_summary(summary, elapsed.count());
  return exit_status(summary);
}
