/*
 * Drives a TerminalFrontEnd that writes to string streams and compares the text it leaves on the
 * error and output streams. The Fixture builds one with the given terminal flags, missing-values
 * mode and quiet setting; dry_run is always false there. Each test then calls the overridden
 * callbacks in the order a batch run would: progress, changed lines, file outcomes, requests and
 * the summary. The outcome and request helpers build the inputs those callbacks take.
 */
#include "cli/terminal_front_end.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tx8conv {
namespace {

// A front end on string streams.
struct Fixture {
  // The streams are built before front_end because members are initialized in declaration order;
  // TerminalStreams holds references to them, so in, out and err must stay declared above
  // front_end.
  explicit Fixture(std::string input = "", bool in_is_terminal = false,
                   bool err_is_terminal = false, MissingValuesMode mode = MissingValuesMode::kSkip,
                   bool quiet = false)
      : in(std::move(input)),
        front_end({in, out, err, in_is_terminal, err_is_terminal}, {mode, quiet, false}) {}
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // Declared last on purpose: it takes references to the three streams above in its constructor.
  TerminalFrontEnd front_end;
};

// Sets cause to describe(status), the text that file_finished prints after the path. `unmapped`
// only sets the count; unmapped_calls stays empty unless a test pushes entries.
FileOutcome outcome(ConvertStatus status, std::string input_path, long unmapped = 0) {
  FileOutcome o;
  o.status = status;
  o.cause = describe(status);
  o.input_path = std::move(input_path);
  o.stats.calls_unmapped = unmapped;
  return o;
}

// A request for /nc/PART.CNC with part length 12.5 and tube inner diameter 20 already known. In
// the ask case the 20 comes back as the bracketed default "[20]".
PartingParameters request(ParameterSet set) {
  PartingParameters p;
  p.parameter_set = set;
  p.input_path = "/nc/PART.CNC";
  p.part_length = 12.5;
  p.tube_inner_diameter = 20;
  return p;
}

// Without a terminal each progress call writes a line of its own. On a terminal each one first
// returns to the line start and clears it, and ends with no newline. The next message clears the
// line once more and then prints its text with a newline.
TEST(TerminalFrontEndTest, ProgressIsOneLinePerFileOrOneRewrittenLineOnATerminal) {
  Fixture log;
  log.front_end.show_progress("/nc/A.CNC", 1, 2);
  log.front_end.show_progress("/nc/B.CNC", 2, 2);
  log.front_end.show_message(kRunSucceededMessage);
  EXPECT_EQ(log.err.str(),
            "Datei 1 von 2: /nc/A.CNC\nDatei 2 von 2: /nc/B.CNC\n"
            "Der Konvertierungsvorgang wurde erfolgreich abgeschlossen.\n");

  // Only err_is_terminal is set; the rewritten line depends on the error stream alone.
  Fixture terminal("", false, true);
  terminal.front_end.show_progress("/nc/A.CNC", 1, 2);
  terminal.front_end.show_progress("/nc/B.CNC", 2, 2);
  terminal.front_end.show_message(kRunSucceededMessage);
  EXPECT_EQ(terminal.err.str(),
            "\r\033[KDatei 1 von 2: /nc/A.CNC\r\033[KDatei 2 von 2: /nc/B.CNC\r\033[K"
            "Der Konvertierungsvorgang wurde erfolgreich abgeschlossen.\n");
}

// In quiet mode, progress, the three closing messages and the summary leave nothing. A failure,
// any other message and a skipped file still show.
TEST(TerminalFrontEndTest, QuietKeepsOnlyWhatIsWrong) {
  Fixture quiet("", false, false, MissingValuesMode::kSkip, true);
  quiet.front_end.show_progress("/nc/A.CNC", 1, 1);
  for (const std::string_view closing : {kNoFilesMessage, kRunSucceededMessage, kRunEndedMessage})
    quiet.front_end.show_message(closing);
  quiet.front_end.print_summary(BatchSummary{.matched = 1, .converted = 1}, 1.0);
  EXPECT_EQ(quiet.err.str(), "");

  // A failure prints as "Fehler: ", then the input path, then the cause that the outcome helper
  // took from describe().
  FileOutcome failed = outcome(ConvertStatus::kInputOpenFailed, "/nc/DIR.CNC");
  quiet.front_end.file_finished(failed);
  quiet.front_end.show_message("Das Verzeichnis /nc kann nicht gelesen werden.");
  // The cut-off set has missing values in skip mode, so the file is announced as skipped even
  // though quiet is on.
  PartingParameters p = request(ParameterSet::kCutOff);
  quiet.front_end.request_missing_parameters(p);
  const std::string err = quiet.err.str();
  EXPECT_NE(err.find("Fehler: /nc/DIR.CNC: Die Datei kann nicht gelesen werden.\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Das Verzeichnis /nc kann nicht gelesen werden.\n"), std::string::npos);
  EXPECT_NE(err.find("Die Datei wird übersprungen."), std::string::npos);
}

TEST(TerminalFrontEndTest, TheErrorQuestionIsPutOnlyToATerminal) {
  struct Case {
    std::string name;
    std::string input;
    bool in_is_terminal;
    bool answer;
    bool asked;
  };
  // Without a terminal the answer is false and the "j" line stays unread. On a terminal "j" gives
  // true, "n" gives false, and empty input falls back to the default No.
  const Case cases[] = {
      {"no terminal goes on", "j\n", false, false, false},
      {"terminal, yes", "j\n", true, true, true},
      {"terminal, no", "n\n", true, false, true},
      {"terminal, end of input", "", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.input, c.in_is_terminal);
    EXPECT_EQ(
        f.front_end.ask_yes_no(error_question("A.CNC", "Die Datei kann nicht gelesen werden.")),
        c.answer);
    EXPECT_EQ(f.err.str().find("Beim Umspeichern der Datei A.CNC") != std::string::npos, c.asked);
    // Peeking for EOF shows whether the answer line was consumed, so the read happens only in the
    // asked cases.
    EXPECT_EQ(f.in.peek() == EOF, c.asked) << "the answer is read only when asked";
  }
}

TEST(TerminalFrontEndTest, MissingValuesAreAskedSkippedOrEndTheRun) {
  struct Case {
    std::string name;
    MissingValuesMode mode;
    ParameterSet set;
    std::string input;
    bool abort_all, abort_file;
    std::string message;
  };
  // Skip lists the five missing cut-off values and abandons only this file. Abort lists the
  // missing part-geometry values and ends the run. Ask reads one line per value, and the empty
  // second line answers the prompt that shows [20].
  const Case cases[] = {
      {"skip", MissingValuesMode::kSkip, ParameterSet::kCutOff, "", false, true,
       "Es fehlen Werte zur Konvertierung der Datei /nc/PART.CNC: Materialdurchmesser, "
       "Vorschub zum Abstechen, Drehzahl zum Abstechen, Abstechstahlbreite, Nullpunktwert.\n"
       "Die Datei wird übersprungen.\n"},
      {"abort", MissingValuesMode::kAbort, ParameterSet::kPartGeometry, "", true, false,
       "Es fehlen Werte zur Konvertierung der Datei /nc/PART.CNC: "
       "Teiledurchmesser zum Abstechen, Fase am abgestochenen Teil.\n"
       "Die Konvertierung wird abgebrochen.\n"},
      {"ask", MissingValuesMode::kAsk, ParameterSet::kPartGeometry, "30\n\n0.5\n", false, false,
       "Rohrinnendurchmesser [20]: \nFase am abgestochenen Teil: 0.5\n"},  // answers echoed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.input, false, false, c.mode);
    PartingParameters p = request(c.set);
    p.abort_all = p.abort_file = true;  // left over from an earlier request
    f.front_end.request_missing_parameters(p);
    // Both flags arrive true, so each mode must write both: ask clears both, skip clears abort_all
    // and keeps abort_file, and abort does the opposite.
    EXPECT_EQ(p.abort_all, c.abort_all);
    EXPECT_EQ(p.abort_file, c.abort_file);
    EXPECT_NE(f.err.str().find(c.message), std::string::npos) << f.err.str();
  }
}

// Quiet is on, yet a file cut short by the end of the run still gets the incomplete-output
// warning. In a dry run nothing was written, so the warning is left out.
TEST(TerminalFrontEndTest, AnOutputThatTheEndOfTheRunCutShortIsAlwaysReported) {
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "real run");
    std::istringstream in;
    std::ostringstream out, err;
    TerminalFrontEnd front_end({in, out, err, false, false},
                               {MissingValuesMode::kAbort, true, dry_run});
    FileOutcome ended = outcome(ConvertStatus::kRunEnded, "/nc/A.CNC");
    ended.output_path = "/out/A.CN1";
    front_end.file_finished(ended);
    EXPECT_EQ(err.str(), dry_run ? ""
                                 : "Achtung: Die Zieldatei /out/A.CN1 ist unvollständig, sie "
                                   "endet vor dem Satz, bei dem abgebrochen wurde.\n");
  }
}

// The "---" header carries only the name after the last slash and comes once, before a file's
// first change. B had no change and gets no header. The M41 line, which has no newline, gets one
// added, while lines that end in a newline do not get a second one.
TEST(TerminalFrontEndTest, DryRunShowsEachChangedLineUnderItsFileName) {
  Fixture f("", false, true);
  f.front_end.show_progress("/nc/A.CNC", 1, 2);
  f.front_end.line_changed(3, "N30 L1/40\n", "(N30 L1/40)\n");
  f.front_end.line_changed(7, "N70 M40 (\xE4)\n", "N70  (\xE4)\n");
  f.front_end.show_progress("/nc/B.CNC", 2, 2);
  f.front_end.show_progress("/nc/C.CNC", 2, 2);
  f.front_end.line_changed(1, "M41", "");
  EXPECT_EQ(f.out.str(),
            "--- A.CNC\n"
            "-3: N30 L1/40\n+3: (N30 L1/40)\n"
            "-7: N70 M40 (ä)\n+7: N70  (ä)\n"
            "--- C.CNC\n"
            "-1: M41\n+1: \n");
  // The progress line is taken away before each change is shown.
  EXPECT_EQ(f.err.str(),
            "\r\033[KDatei 1 von 2: /nc/A.CNC\r\033[K\r\033[KDatei 2 von 2: /nc/B.CNC"
            "\r\033[KDatei 2 von 2: /nc/C.CNC\r\033[K");
}

TEST(TerminalFrontEndTest, SummaryWarnsOfEveryUnmappedCallInAWrittenFile) {
  Fixture f;
  FileOutcome written = outcome(ConvertStatus::kOk, "/nc/A.CNC", 1003);
  for (long line = 1; line <= 1000; ++line)
    written.stats.unmapped_calls.push_back({line, line == 2 ? "" : "16"});
  f.front_end.file_finished(written);
  f.front_end.file_finished(outcome(ConvertStatus::kAbandoned, "/nc/B.CNC", 5));
  FileOutcome ended = outcome(ConvertStatus::kRunEnded, "/nc/C.CNC", 1);
  ended.stats.unmapped_calls.push_back({4, "7"});
  f.front_end.file_finished(ended);

  // The totals are printed from the summary as given, not counted from file_finished: abandoned is
  // 2 although only one abandoned outcome was reported. The duration 1.234 prints as "1,23" with a
  // comma and two decimals.
  BatchSummary summary{.matched = 4, .converted = 1, .abandoned = 2, .failed = 0};
  summary.ended_early = true;
  summary.lines_changed = 42;
  summary.cycles_built = 2;
  summary.calls_mapped = 5;
  f.front_end.print_summary(summary, 1.234);
  const std::string err = f.err.str();
  for (const std::string_view expected :
       {"Dateien: 1 konvertiert, 0 fehlgeschlagen, 2 abgebrochen\n"
        "Geänderte Zeilen: 42, erzeugte Abstechzyklen: 2, umgesetzte Unterprogrammaufrufe: 5\n"
        "Dauer: 1,23 s\n"
        "Warnung: /nc/A.CNC, Zeile 1: Unterprogramm 16 hat keine Zuordnung und bleibt "
        "unverändert.\n"
        "Warnung: /nc/A.CNC, Zeile 2: Unterprogrammaufruf ohne Nummer hat keine Zuordnung "
        "und bleibt unverändert.\n",
        "Warnung: /nc/A.CNC, Zeile 1000: Unterprogramm 16 hat keine Zuordnung und bleibt "
        "unverändert.\n"
        "Warnung: /nc/A.CNC: 3 weitere Unterprogrammaufrufe ohne Zuordnung.\n"
        "Warnung: /nc/C.CNC, Zeile 4: Unterprogramm 7 hat keine Zuordnung und bleibt "
        "unverändert.\n"}) {
    EXPECT_NE(err.find(expected), std::string::npos) << expected;
  }
  // B was abandoned, so its count of 5 leads to no warning and its name never appears.
  EXPECT_EQ(err.find("B.CNC"), std::string::npos) << "an abandoned file left no output";
}

// matched is 0, so print_summary writes nothing at all, not even a duration.
TEST(TerminalFrontEndTest, NoSummaryWhenNoFileMatched) {
  Fixture f;
  f.front_end.print_summary(BatchSummary{}, 0.5);
  EXPECT_EQ(f.err.str(), "");
}

}  // namespace
}  // namespace tx8conv
