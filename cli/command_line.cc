/*
 * Turns a tx8conv command line into a ready run in two steps. parse_command_line reads the
 * arguments with CLI11 and gives German help, version or error texts, and it checks only what the
 * arguments alone can show. prepare_run merges those arguments with the saved options
 * (konvkonf.cfg or the --options file) and the defaults, then checks the folders, mask, extension,
 * prefix and suffix, map, answers and report, stopping at the first error, which it records as a
 * notice. It creates the target folder only after every other check has passed, so a rejected run
 * writes nothing. print_notices and exit_status then report to the user and the shell.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>

#include "base/native_path.h"
#include "base/small_file.h"
#include "cli/missing_values_prompt.h"
#include "engine/folder_search.h"
#include "engine/subroutine_map.h"
#include "frontend/input_checks.h"
#include "record/record_file.h"
#include "settings/cp1252.h"
#include "settings/escapes.h"
#include "settings/saved_options.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// The heading of --help; its promise that missing options take the saved values, else the
// defaults, is what fill_in does.
constexpr std::string_view kDescription =
    "tx8conv konvertiert NC-Programme von TX8 nach TX8D: jede Datei des Quellverzeichnisses,\n"
    "die zur Dateimaske passt, in eine Datei gleichen Namens mit der neuen Erweiterung im\n"
    "Zielverzeichnis (schon vorhandene Dateien werden überschrieben).\n"
    "Nicht angegebene Optionen nehmen die Werte, die der Dialog zuletzt in \"konvkonf.cfg\"\n"
    "im aktuellen Verzeichnis gespeichert hat, sonst seine Vorgaben; tx8conv schreibt diese\n"
    "Datei nie.\n";

// The exit codes listed here must agree with exit_status: 130 and 143 are 128 plus interrupted_by
// (2 or 15).
constexpr std::string_view kFooter =
    "In TEXT steht (0) bis (255) für ein Byte dieses Werts, (( und )) für eine Klammer.\n"
    "Fehlende Werte eines Abstechzyklus werden erfragt, wenn die Eingabe von einem Terminal\n"
    "kommt, sonst wird die Datei übersprungen. Mit --missing ask werden die Antworten\n"
    "zeilenweise von der Standardeingabe gelesen; \"abbruch\" bricht ab.\n"
    "Eine leere Antwort behält einen vorhandenen Wert genau, auch wenn die Frage ihn\n"
    "gerundet oder mit Exponent zeigt (40.1234567 als [40.1235], 1000000 als [1e+06]).\n"
    "\n"
    "Rückgabewert: 0 wenn jede passende Datei konvertiert wurde (auch wenn keine passt),\n"
    "1 wenn eine Datei fehlschlug oder übersprungen oder der Lauf abgebrochen wurde,\n"
    "2 bei ungültigen Angaben (dann wurde nichts geschrieben), 130 oder 143 nach einem\n"
    "Abbruch mit Strg-C oder kill (die Datei in Arbeit wird fertig oder verworfen).\n"
    "\n"
    "Mit --check wird nichts geschrieben: Jede Zieldatei, die fehlt oder veraltet ist,\n"
    "steht als Zeile auf der Standardausgabe (\"veraltet: out/WELLE.CN1\"), Rückgabewert 1.\n"
    "--report schreibt ein Protokoll (JSON oder HTML); --answers nimmt die eingegebenen\n"
    "Werte aus dem JSON-Protokoll eines früheren Laufs, für dieselbe Datei mit demselben\n"
    "Inhalt und derselben Zykluszeile.\n"
    "\n"
    "Ergeben zwei Dateien denselben Zieldateinamen (z.B. WELLE.CNC und WELLE.BAK mit der\n"
    "Erweiterung CN1; Groß- und Kleinschreibung zählen nicht), wird keine von ihnen\n"
    "konvertiert: Sie schlagen fehl, und eine vorhandene Zieldatei bleibt, wie sie war.";

// Message texts in this file separate their lines with a CR; print_notices passes each text
// through terminal_text before writing it.
constexpr std::string_view kHelpHint = "\rHilfe: tx8conv --help";
// Closes a message about inputs that the user must correct.
constexpr std::string_view kCheckInputs = "\rBitte überprüfen Sie die Angaben.";

// The labels of the help text that CLI11 would show in English.
void use_german_labels(CLI::App& app) {
  // The formatter is shared with the app, so these changes reach the help text that app.help()
  // builds later; column_width sets the width of the option column.
  const auto formatter = app.get_formatter();
  formatter->label("Usage", "Aufruf");
  formatter->label("OPTIONS", "OPTIONEN");
  formatter->column_width(30);
}

// A German message for an argument that CLI11 rejected.
std::string parse_error_message(const CLI::ParseError& error) {
  // For a missing value, the text before the first colon of CLI11's message is taken as the option
  // name; with no colon, find gives npos and the whole text is kept.
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error))
    return "Die Option " + what.substr(0, what.find(':')) + " braucht einen Wert.";
  // A ConversionError that starts with the English lead keeps only what follows it; any other
  // error is shown in English inside parentheses.
  constexpr std::string_view kConversionLead = "Could not convert: ";
  if (dynamic_cast<const CLI::ConversionError*>(&error) && what.starts_with(kConversionLead))
    return "Der Wert ist ungültig: " + what.substr(kConversionLead.size());
  return "Die Argumente sind ungültig (" + what + ").";
}

// A rejected command line with `message` and a pointer to the help.
ParsedCommandLine invalid(std::string message) {
  ParsedCommandLine parsed;
  parsed.status = ParseStatus::kInvalid;
  // Every rejected command line therefore ends with a line that points to tx8conv --help.
  parsed.text = std::move(message) + std::string(kHelpHint);
  return parsed;
}

// The mode named by the word of --missing, or nullopt for an unknown word.
std::optional<MissingValuesMode> missing_values_mode(std::string_view word) {
  // Matching is exact and case-sensitive, so "ASK" is an unknown word and is rejected.
  if (word == "ask") return MissingValuesMode::kAsk;
  if (word == "skip") return MissingValuesMode::kSkip;
  if (word == "abort") return MissingValuesMode::kAbort;
  return std::nullopt;
}

// More worker threads than this would only hold files and memory.
constexpr int kMostThreads = 64;

// The number of worker threads that `word` gives, or nullopt for anything but a number
// from 0 to kMostThreads.
std::optional<int> thread_count(std::string_view word) {
  // Allowing at most two plain digits keeps signs, blanks and overflow away from stoi: "64"
  // passes, "65" fails the bound, and "+4", "-1" and "100" fail here.
  if (word.empty() || word.size() > 2 ||
      word.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const int count = std::stoi(std::string(word));
  return count <= kMostThreads ? std::optional<int>(count) : std::nullopt;
}

// `text` in double quotes, as messages show folder and file names.
std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// True when `folder` is missing but could be created: nothing bears its name and its
// parent folder exists.
bool can_create_folder(const std::string& folder) {
  // Trailing separators are dropped but one character is always kept, so "out//" becomes "out" and
  // "/" stays "/".
  std::string name = folder;
  while (name.size() > 1 && ends_with_separator(name)) name.pop_back();
  if (name.empty()) return false;
  std::error_code error;
  const fs::path path = to_path(name);
  // symlink_status counts a dangling link as something that bears the name, so it blocks creation;
  // the error_code overloads report errors instead of throwing.
  if (fs::exists(fs::symlink_status(path, error))) return false;
  const fs::path parent = path.parent_path();
  // A bare name such as "out" has an empty parent, so the current folder is checked instead.
  return fs::is_directory(parent.empty() ? fs::path(".") : parent, error);
}

// Decodes an escape text given in UTF-8 into Windows-1252 bytes. Returns the bytes, or sets
// `problem` to the reason why the text is invalid.
std::string decode_to_bytes(std::string_view utf8, std::string& problem) {
  // The text is first put into Windows-1252; any character outside that set makes it invalid
  // before the escapes are looked at.
  const Cp1252Text text = utf8_to_cp1252(utf8);
  if (text.first_unconvertible != std::string::npos) {
    problem = "Sie enthält Zeichen, die Windows-1252 nicht darstellen kann.";
    return {};
  }
  std::string bytes = decode_escapes(text.bytes);
  // An empty result from a non-empty text is taken as a sign of broken escapes; only an empty text
  // gives empty bytes without a problem.
  if (bytes.empty() && !utf8.empty())
    problem =
        "Ein Byte wird als (0) bis (255) geschrieben, eine Klammer als (( oder )); "
        "andere Klammern sind nicht erlaubt.";
  return bytes;
}

// Why the settings file at `path` was not read, with `status` other than kRead: `file` is
// "Optionsdatei" or "Zuordnungsdatei", `largest_size` its bound.
std::string unread_file_message(std::string_view file, std::string_view path,
                                SmallFileStatus status, std::size_t largest_size) {
  // The file name is shown in quotes; `largest_size >> 20` turns the byte limit into whole MiB,
  // rounding down, so 1048576 shows as 1.
  const std::string name = "Die " + std::string(file) + " " + in_quotes(path);
  switch (status) {
    case SmallFileStatus::kMissing:
      return name + " ist nicht vorhanden.";
    case SmallFileStatus::kNotAFile:
      return name +
             " ist keine lesbare Datei.\rEin Verzeichnis, eine Pipe oder ein Gerät wird nicht "
             "gelesen.";
    case SmallFileStatus::kTooLarge:
      return name + " ist mit mehr als " + std::to_string(largest_size >> 20) + " MiB zu groß.";
    // This branch covers read errors and every other status; callers pass kRead only when they
    // have already handled it.
    default:
      return name + " kann nicht gelesen werden.";
  }
}

// Ends the preparation with the error `message`; returns the run that is not ready.
PreparedRun& fail(PreparedRun& prepared, std::string message) {
  // The run's `ready` stays false, because only the end of prepare_run sets it; the error notice
  // is what the caller prints.
  prepared.notices.push_back({Notice::Kind::kError, std::move(message)});
  return prepared;
}

// The message for a target folder that cannot be created, under the folder's name.
std::string invalid_folder_message(std::string_view folder) {
  return "Zielverzeichnis " + in_quotes(folder) + ":\r" + std::string(kInvalidFolderMessage);
}

// The run's inputs: each option given, else its saved value, else the dialog's default.
ConversionRun fill_in(const CommandLineArguments& arguments, const SavedOptions& saved,
                      const RunEnvironment& environment) {
  // Prefix and suffix are left out because they must be decoded and checked first, which
  // prepare_run does; the map file has no saved value and defaults to the startup folder.
  ConversionRun run;
  run.source_folder = arguments.source_folder.value_or(saved.source_folder);
  run.target_folder = arguments.target_folder.value_or(saved.target_folder);
  run.file_mask = arguments.file_mask.value_or(saved.file_mask);
  run.new_extension = arguments.extension.value_or(saved.extension);
  run.remove_m40_m41 = arguments.remove_m40_m41.value_or(saved.remove_m40_m41);
  run.map_file_path =
      arguments.map_file.value_or(environment.startup_folder + std::string(kDefaultMapFileName));
  run.dry_run = arguments.dry_run;
  // -1 marks an absent --threads, a value that thread_count never returns.
  run.worker_threads = arguments.threads.value_or(-1);
  return run;
}

// Decodes the prefix or suffix (`place` says which, for the message) into `bytes`. Returns
// an empty text, or the message for an invalid one; `saved_in` names the file it came
// from, empty when it was given on the command line.
std::string decode_end_text(std::string_view place, const std::string& text,
                            std::string_view saved_in, std::string& bytes) {
  // `bytes` is always assigned, even when the text is invalid; an empty return means success.
  std::string problem;
  bytes = decode_to_bytes(text, problem);
  if (problem.empty()) return {};
  std::string message = "Die Zeichenfolge " + std::string(place) + " der neuen Datei " +
                        in_quotes(text) + " ist ungültig.\r" + problem;
  // Naming the options file tells the user where a bad saved value has to be corrected.
  if (!saved_in.empty()) message += "\r(gespeichert in " + in_quotes(saved_in) + ")";
  return message;
}

// The inverse of missing_values_mode, used for the record; the empty word is reached only by a
// value outside the enum.
std::string_view missing_word(MissingValuesMode mode) {
  switch (mode) {
    case MissingValuesMode::kAsk:
      return "ask";
    case MissingValuesMode::kSkip:
      return "skip";
    case MissingValuesMode::kAbort:
      return "abort";
  }
  return "";
}

// Every option of the prepared run, as the record shows it; the prefix and suffix as the
// Windows-1252 text of their bytes.
std::vector<RecordedOption> recorded_options(const CommandLineArguments& arguments,
                                             const PreparedRun& prepared) {
  // Adds the options that only the command line knows to the run's own; a file that was not given
  // is recorded as an empty text, and absent threads as -1.
  std::vector<RecordedOption> options = recorded_run_options(prepared.run);
  options.insert(options.end(), {
                                    {"missing", std::string(missing_word(prepared.missing))},
                                    {"threads", static_cast<long>(prepared.run.worker_threads)},
                                    {"dry-run", arguments.dry_run},
                                    {"check", arguments.check},
                                    {"answers", arguments.answers_file.value_or("")},
                                    {"report", arguments.report_file.value_or("")},
                                });
  return options;
}

}  // namespace

// Parses only; nothing is read or written here. kShowText carries help or version text, kInvalid a
// message, and otherwise the given options come back as optionals.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
  CLI::App app{std::string(kDescription), "tx8conv"};
  use_german_labels(app);
  app.footer(std::string(kFooter));
  // TakeLast lets a repeated option keep its last value, so "-s a -s b" gives b instead of an
  // error.
  app.option_defaults()->group("Optionen")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "Diese Hilfe zeigen");
  app.set_version_flag("--version", std::string("tx8conv ") + TX8CONV_VERSION,
                       "Die Version zeigen");
  // Unknown arguments are kept in remaining() instead of throwing, so the check after parsing can
  // name them in German.
  app.allow_extras();  // reported below, in German

  // Whether an option was given is decided by its count(), not by its value, so "-s ''" still
  // counts as given with an empty value.
  std::string source, target, mask, extension, prefix, suffix, map_file, options_file, missing;
  bool remove = false, keep = false, dry_run = false, quiet = false;
  CLI::Option* source_option =
      app.add_option("-s,--source", source, "Quellverzeichnis")->type_name("VERZ");
  CLI::Option* target_option =
      app.add_option("-t,--target", target, "Zielverzeichnis; wird angelegt, wenn es fehlt")
          ->type_name("VERZ");
  CLI::Option* mask_option =
      app.add_option("-m,--mask", mask, "Dateimaske, z.B. *.CNC")->type_name("MASKE");
  CLI::Option* extension_option =
      app.add_option("-e,--ext", extension, "Neue Dateierweiterung ohne Punkt, z.B. CN1")
          ->type_name("ERW");
  CLI::Option* prefix_option =
      app.add_option("--prefix", prefix, "Zeichenfolge am Anfang jeder neuen Datei")
          ->type_name("TEXT");
  CLI::Option* suffix_option =
      app.add_option("--suffix", suffix, "Zeichenfolge am Ende jeder neuen Datei")
          ->type_name("TEXT");
  CLI::Option* remove_option =
      app.add_flag("--remove-m40-m41", remove, "M40- und M41-Befehle entfernen");
  CLI::Option* keep_option = app.add_flag("--keep-m40-m41", keep, "M40- und M41-Befehle behalten");
  CLI::Option* map_option =
      app.add_option("--map", map_file,
                     "Unterprogramm-Zuordnung (sonst " + std::string(kDefaultMapFileName) +
                         " im aktuellen Verzeichnis)")
          ->type_name("DATEI");
  CLI::Option* options_option = app.add_option("--options", options_file,
                                               "Gespeicherte Optionen aus dieser Datei statt aus " +
                                                   std::string(kOptionsFileName))
                                    ->type_name("DATEI");
  CLI::Option* missing_option =
      app.add_option("--missing", missing,
                     "Fehlende Werte erfragen, Datei überspringen oder Lauf abbrechen")
          ->type_name("ask|skip|abort");
  // --threads is read as text so that thread_count can reject a bad value with a German message
  // instead of a CLI11 conversion error.
  std::string threads;
  CLI::Option* threads_option =
      app.add_option("--threads", threads,
                     "Hilfsthreads, die die nächsten Dateien vorab konvertieren (0: keine; "
                     "sonst einer je nutzbarem Prozessor)")
          ->type_name("N");
  app.add_flag("-n,--dry-run", dry_run, "Probelauf: nichts schreiben, Änderungen zeigen");
  bool check = false;
  app.add_flag("--check", check,
               "Prüfen: nichts schreiben, jede fehlende oder veraltete Zieldatei nennen");
  std::string report, answers;
  CLI::Option* report_option =
      app.add_option("--report", report,
                     "Protokoll des Laufs in diese Datei schreiben (.json oder .html)")
          ->type_name("DATEI");
  CLI::Option* answers_option =
      app.add_option("--answers", answers,
                     "Eingegebene Zykluswerte aus dem JSON-Protokoll eines früheren Laufs nehmen")
          ->type_name("DATEI");
  app.add_flag("-q,--quiet", quiet, "Nur Fehler ausgeben");

  // CLI11's vector overload of parse consumes arguments from the back, so the list is reversed to
  // keep their order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Help text always ends with a newline, whatever CLI11 produced.
    std::string help = app.help();
    if (!help.ends_with('\n')) help += '\n';
    return {ParseStatus::kShowText, {}, std::move(help)};
  } catch (const CLI::CallForVersion& version) {
    return {ParseStatus::kShowText, {}, std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return invalid(parse_error_message(error));
  }
  // Only the first leftover argument is named.
  if (!app.remaining().empty()) return invalid("Unbekanntes Argument: " + app.remaining().front());
  // The two flags are separate options, so TakeLast cannot settle a conflict between them; giving
  // both is an error even when they appear in a clear order.
  if (remove_option->count() > 0 && keep_option->count() > 0)
    return invalid("Die Optionen --remove-m40-m41 und --keep-m40-m41 schließen einander aus.");

  ParsedCommandLine parsed;
  CommandLineArguments& a = parsed.arguments;
  // A value moves into the arguments only when its option appeared; otherwise it stays nullopt and
  // fill_in falls back to the saved value.
  const auto take = [](CLI::Option* option, std::string& value, std::optional<std::string>& to) {
    if (option->count() > 0) to = std::move(value);
  };
  take(source_option, source, a.source_folder);
  take(target_option, target, a.target_folder);
  take(mask_option, mask, a.file_mask);
  take(extension_option, extension, a.extension);
  take(prefix_option, prefix, a.prefix);
  take(suffix_option, suffix, a.suffix);
  take(map_option, map_file, a.map_file);
  take(options_option, options_file, a.options_file);
  if (remove_option->count() > 0) a.remove_m40_m41 = remove;
  // --keep-m40-m41 stores false; the check above ensures at most one of the two lines applies.
  if (keep_option->count() > 0) a.remove_m40_m41 = !keep;
  if (missing_option->count() > 0) {
    a.missing = missing_values_mode(missing);
    if (!a.missing)
      return invalid("Für --missing sind nur ask, skip und abort erlaubt, nicht " +
                     in_quotes(missing) + ".");
  }
  if (threads_option->count() > 0) {
    a.threads = thread_count(threads);
    if (!a.threads)
      return invalid("Für --threads ist eine Zahl von 0 bis " + std::to_string(kMostThreads) +
                     " nötig, nicht " + in_quotes(threads) + ".");
  }
  take(report_option, report, a.report_file);
  take(answers_option, answers, a.answers_file);
  // The record format is judged by the name's ending and checked here, so a bad name is rejected
  // before any file is touched.
  if (a.report_file && !record_format_of(*a.report_file))
    return invalid("Der Name des Protokolls " + in_quotes(*a.report_file) +
                   " muss auf .json oder .html enden.");
  // They exclude each other because --check sets its own dry-run behaviour in prepare_run.
  if (dry_run && check)
    return invalid("Die Optionen --dry-run und --check schließen einander aus.");
  a.dry_run = dry_run;
  a.check = check;
  a.quiet = quiet;
  return parsed;
}

PreparedRun prepare_run(const CommandLineArguments& arguments, const RunEnvironment& environment) {
  PreparedRun prepared;
  prepared.quiet = arguments.quiet;
  // Without --missing, a terminal on standard input means asking; piped input skips files that
  // lack values.
  prepared.missing = arguments.missing.value_or(
      environment.stdin_is_terminal ? MissingValuesMode::kAsk : MissingValuesMode::kSkip);

  const std::string options_path =
      arguments.options_file.value_or(environment.startup_folder + std::string(kOptionsFileName));
  // A named options file must be read; the usual one may be missing, and when it is there
  // but cannot be read, the run goes on with the defaults and says so.
  const LoadedOptions loaded = load_saved_options(options_path);
  // A named options file must be readable, and a missing one is reported without the "check your
  // inputs" line. The usual file may be absent silently, but any other failure only gives a
  // warning.
  if (loaded.file != SmallFileStatus::kRead) {
    std::string problem =
        unread_file_message("Optionsdatei", options_path, loaded.file, kLargestOptionsFile);
    if (arguments.options_file) {
      if (loaded.file != SmallFileStatus::kMissing) problem += std::string(kCheckInputs);
      return fail(prepared, std::move(problem));
    }
    if (loaded.file != SmallFileStatus::kMissing)
      prepared.notices.push_back(
          {Notice::Kind::kWarning,
           problem + "\rFür die Optionen, die nicht angegeben sind, gelten die Vorgaben."});
  }
  const SavedOptions& saved = loaded.options;

  prepared.run = fill_in(arguments, saved, environment);
  ConversionRun& run = prepared.run;
  // --check overrides --missing and the terminal default: nothing is asked and nothing is written.
  if (arguments.check) {
    // A check writes nothing and asks nothing: a file that needs answers that --answers
    // does not give is not checkable.
    run.dry_run = true;
    prepared.mode = RunMode::kCheck;
    prepared.missing = MissingValuesMode::kSkip;
  } else if (run.dry_run) {
    prepared.mode = RunMode::kDryRun;
  }

  if (!folder_exists(run.source_folder))
    return fail(prepared, "Das Quellverzeichnis " + in_quotes(run.source_folder) +
                              " ist nicht vorhanden.\rBitte überprüfen Sie die Angaben.");
  // Listing every entry shows whether the folder can be read; a folder that exists but cannot be
  // listed fails here.
  if (!find_matching_entries(run.source_folder, "*"))
    return fail(prepared, "Das Quellverzeichnis " + in_quotes(run.source_folder) +
                              " kann nicht gelesen werden.\rBitte überprüfen Sie die Rechte.");
  bool create_target = false;
  if (!folder_exists(run.target_folder)) {
    if (!can_create_folder(run.target_folder))
      return fail(prepared, invalid_folder_message(run.target_folder));
    if (run.dry_run) {
      prepared.notices.push_back({Notice::Kind::kNote, "Das Zielverzeichnis " +
                                                           in_quotes(run.target_folder) +
                                                           " ist nicht vorhanden und würde "
                                                           "erstellt werden."});
    } else {
      create_target = true;
    }
  }
  // kInvalidMaskMessage and the extension problem are shown as they are, without a folder name.
  if (!is_valid_mask(run.file_mask)) return fail(prepared, std::string(kInvalidMaskMessage));
  if (const std::string_view problem = extension_problem(run.new_extension); !problem.empty())
    return fail(prepared, std::string(problem));

  // A saved prefix is reported with options_path, even when that file was missing or unread; a
  // prefix given on the command line is reported without a file name.
  const std::string prefix_error =
      decode_end_text("am Anfang", arguments.prefix.value_or(saved.prefix),
                      arguments.prefix ? "" : options_path, run.prefix);
  if (!prefix_error.empty()) return fail(prepared, prefix_error);
  const std::string suffix_error =
      decode_end_text("am Ende", arguments.suffix.value_or(saved.suffix),
                      arguments.suffix ? "" : options_path, run.suffix);
  if (!suffix_error.empty()) return fail(prepared, suffix_error);

  // A map that is there but is not read (a folder, a FIFO, a file too large) would silently
  // map nothing.
  const SmallFileStatus map_file = read_small_file(run.map_file_path, kLargestMapFile).status;
  // The map file is read here only to learn its status. A missing map is allowed; any other
  // failure stops the run.
  if (map_file != SmallFileStatus::kRead && map_file != SmallFileStatus::kMissing)
    return fail(prepared, unread_file_message("Zuordnungsdatei", run.map_file_path, map_file,
                                              kLargestMapFile) +
                              std::string(kCheckInputs));

  // A --answers file that cannot be loaded is fatal, and load_answers supplies the reason.
  if (arguments.answers_file) {
    std::string problem;
    prepared.answers = load_answers(*arguments.answers_file, problem);
    if (!prepared.answers) return fail(prepared, problem + std::string(kCheckInputs));
  }
  if (arguments.report_file) {
    prepared.report_path = *arguments.report_file;
    if (!can_write_record(prepared.report_path))
      return fail(prepared, "Das Protokoll " + in_quotes(prepared.report_path) +
                                " kann nicht angelegt werden: Sein Verzeichnis fehlt, oder "
                                "der Name ist ein Verzeichnis." +
                                std::string(kCheckInputs));
  }
  // The log detail depends on the mode and on whether a report was asked for. The recorded options
  // are built after the run is final, so they show, for example, the missing-values mode that
  // --check forced.
  run.log = log_detail_for(prepared.mode, !prepared.report_path.empty());
  prepared.options = recorded_options(arguments, prepared);

  if (create_target) {
    if (!create_folder(run.target_folder))
      return fail(prepared, invalid_folder_message(run.target_folder));
    prepared.notices.push_back(
        {Notice::Kind::kNote,
         "Das Zielverzeichnis " + in_quotes(run.target_folder) + " wurde erstellt."});
  }
  // Only a map named with --map draws a warning when it is missing; the default map may be absent
  // silently.
  if (arguments.map_file && map_file == SmallFileStatus::kMissing)
    prepared.notices.push_back(
        {Notice::Kind::kWarning, "Die Zuordnungsdatei " + in_quotes(run.map_file_path) +
                                     " ist nicht vorhanden: kein Unterprogrammaufruf wird "
                                     "umgesetzt."});
  // The single place that sets ready, reached only when no check above failed.
  prepared.ready = true;
  return prepared;
}

// --quiet drops only notes: warnings, which get a prefix, and errors, which get none, are always
// written. The stream is flushed once after all notices.
void print_notices(const std::vector<Notice>& notices, bool quiet, std::ostream& err) {
  for (const Notice& notice : notices) {
    if (quiet && notice.kind == Notice::Kind::kNote) continue;
    if (notice.kind == Notice::Kind::kWarning) err << "Warnung: ";
    err << terminal_text(notice.text) << "\n";
  }
  err << std::flush;
}

// One line of --check output, e.g. "veraltet: out/WELLE.CN1".
std::string check_line(const CheckFinding& finding) {
  return std::string(check_words(finding.result)) + ": " + finding.output_path;
}

// An interruption wins: 128 plus interrupted_by, e.g. 2 gives 130. A run in which no file matched
// has converted equal to matched (0 = 0) and so counts as complete.
int exit_status(const BatchSummary& summary) {
  if (summary.interrupted_by != 0) return 128 + summary.interrupted_by;
  const bool complete =
      !summary.folder_unreadable && !summary.ended_early && summary.converted == summary.matched;
  return complete ? kExitAllConverted : kExitIncomplete;
}

}  // namespace tx8conv
