#include "engine/batch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/native_path.h"
#include "engine/file_io.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Records what the run shows and answers from a script.
class RecordingFrontEnd : public RunFrontEnd {
 public:
  void show_progress(std::string_view input_path, std::size_t index, std::size_t count) override {
    events.push_back("progress " + std::string(input_path) + " " + std::to_string(index) + "/" +
                     std::to_string(count));
    if (on_progress) on_progress(index);
  }
  void show_message(std::string_view text) override {
    if (before_box) before_box();
    events.push_back("ok: " + std::string(text));
  }
  bool ask_yes_no(std::string_view text) override {
    if (before_box) before_box();
    events.push_back("ask: " + std::string(text));
    EXPECT_FALSE(yes_no_answers.empty()) << "unexpected question";
    if (yes_no_answers.empty()) return false;
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
  }
  void file_finished(const FileOutcome& outcome) override { outcomes.push_back(outcome); }
  void request_missing_parameters(PartingParameters& parting) override {
    responder.request_missing_parameters(parting);
  }

  std::vector<std::string> events;
  std::vector<FileOutcome> outcomes;
  std::deque<bool> yes_no_answers;
  ScriptedResponder responder;
  std::function<void(std::size_t)> on_progress;  // what the user does when a file starts
  std::function<void()> before_box;              // called as a message or question comes up
};

// The outputs being written in `folder`: files under a temporary name, and on Linux also
// the unnamed ones, which only the process's open descriptors show.
std::vector<std::string> outputs_being_written(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tx8conv-")) found.push_back(name);
  }
#ifndef _WIN32
  const fs::path canonical_folder = fs::canonical(folder);
  for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(descriptor.path(), error);
    if (!error && target.parent_path() == canonical_folder) found.push_back(target.string());
  }
#endif
  return found;
}

// Every case runs with the files converted one after the other and with workers that
// convert ahead; the results must be the same.
class BatchTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    run_.worker_threads = GetParam();
    fs::create_directories(dir_ / "src");
    fs::create_directories(dir_ / "dst");
    run_.source_folder = (dir_ / "src").string();
    run_.target_folder = (dir_ / "dst").string();
    run_.file_mask = "*.CNC";
    run_.new_extension = "CN1";
    run_.map_file_path = (dir_ / "Varsik.INI").string();
  }

  void write(const std::string& relative, const std::string& text) {
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  std::string read(const std::string& relative) {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names(const std::string& relative) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir_ / relative))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
  std::string src(const std::string& name) { return (dir_ / "src" / name).string(); }

  TempFolder temp_;
  const fs::path& dir_ = temp_.path();
  ConversionRun run_;
  RecordingFrontEnd front_end_;
};

TEST_P(BatchTest, ConvertsEveryMatchingFileAndReportsSuccessOnce) {
  write("src/B.CNC", "N10 G1 C1\r\n");
  write("src/A.CNC", "N10 G92 P100\r\n");
  write("src/C.cnc", "N10 M40\r\n");
  write("src/NOTES.TXT", "G1 C1\r\n");
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(front_end_.events,
            (std::vector<std::string>{
                "progress " + src("A.CNC") + " 1/3", "progress " + src("B.CNC") + " 2/3",
                "progress " + src("C.cnc") + " 3/3", "ok: " + std::string(kRunSucceededMessage)}));
  EXPECT_EQ(names("dst"), (std::vector<std::string>{"A.CN1", "B.CN1", "C.CN1"}));
  EXPECT_EQ(read("dst/A.CN1"), "N10 G92 S100\r\n");
  EXPECT_EQ(read("dst/B.CN1"), "N10 G1 D1\r\n");
  EXPECT_EQ(read("dst/C.CN1"), "N10 \r\n");
  EXPECT_EQ(summary.converted, 3u);
  EXPECT_EQ(summary.lines_changed, 3);
  EXPECT_FALSE(summary.ended_early);
}

TEST_P(BatchTest, NoMatchingFile) {
  write("src/A.TXT", "x");
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(front_end_.events, (std::vector<std::string>{"ok: " + std::string(kNoFilesMessage)}));
  EXPECT_EQ(summary.matched, 0u);
}

TEST_P(BatchTest, NoToTheErrorQuestionForTheLastFileEndsWithoutClosingMessage) {
  write("src/A.CNC", "N10\r\n");
  fs::create_directory(dir_ / "src" / "B.CNC");  // a folder cannot be converted
  front_end_.yes_no_answers = {false};
  const BatchSummary summary = run_batch(run_, front_end_);
  ASSERT_EQ(front_end_.events.size(), 3u);
  const std::string cause(describe(ConvertStatus::kInputOpenFailed));
  EXPECT_EQ(front_end_.events[2], "ask: " + error_question("B.CNC", cause));
  EXPECT_EQ(error_question("B.CNC", cause),
            "Beim Umspeichern der Datei B.CNC ist ein Fehler aufgetreten. Soll der gesamte "
            "Vorgang abgebrochen werden?\rDie Datei kann nicht gelesen werden.");
  EXPECT_EQ(front_end_.outcomes[1].status, ConvertStatus::kInputOpenFailed);
  EXPECT_EQ(summary.failed, 1u);
  EXPECT_EQ(names("dst"), (std::vector<std::string>{"A.CN1"}));
}

TEST_P(BatchTest, YesToTheErrorQuestionEndsTheRun) {
  fs::create_directory(dir_ / "src" / "A.CNC");
  write("src/B.CNC", "N10\r\n");
  front_end_.yes_no_answers = {true};
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(front_end_.events.size(), 2u);  // progress and the question, nothing after
  EXPECT_TRUE(summary.ended_early);
  EXPECT_TRUE(names("dst").empty());
}

TEST_P(BatchTest, AbandoningTheSecondOfThreeDeletesOnlyItsOutput) {
  write("src/A.CNC", "N10\r\n");
  write("src/B.CNC", "N10\r\nG22 A8300\r\n");
  write("src/C.CNC", "N10\r\n");
  write("dst/B.CN1", "output of an earlier run\r\n");
  front_end_.responder.add(abandon_file());
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(names("dst"), (std::vector<std::string>{"A.CN1", "C.CN1"}));
  EXPECT_EQ(front_end_.events.back(), "ok: " + std::string(kRunSucceededMessage));
  EXPECT_EQ(summary.abandoned, 1u);
  EXPECT_EQ(summary.converted, 2u);
}

TEST_P(BatchTest, EndingTheRunKeepsTheOutputAsFarAsWritten) {
  write("src/A.CNC", "N10\r\nG22 A8001\r\nN30\r\n");
  write("src/B.CNC", "N10\r\n");
  run_.suffix = "M30\n";
  front_end_.responder.add(abandon_run());
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(names("dst"), (std::vector<std::string>{"A.CN1"}));
  EXPECT_EQ(read("dst/A.CN1"), "N10\r\nM30\r\n");
  EXPECT_EQ(front_end_.events.back(), "ok: " + std::string(kRunEndedMessage));
  EXPECT_TRUE(summary.ended_early);
}

// Files that workers converted ahead and the run did not take are gone before the run
// shows a message or asks a question, so that a program killed there leaves none behind.
TEST_P(BatchTest, OutputsConvertedAheadAreDiscardedBeforeAnyMessageOrQuestion) {
  struct Row {
    const char* name;
    ScriptedResponder::Answer answer_for_a;
    bool b_fails;  // B.CNC is a folder: the error question comes, answered No
    std::vector<std::string> boxes;
  };
  const Row rows[] = {
      {"ended in the missing-value request",
       abandon_run(),
       false,
       {"ok: " + std::string(kRunEndedMessage)}},
      {"error question",
       abandon_file(),
       true,
       {"ask: " + error_question("B.CNC", describe(ConvertStatus::kInputOpenFailed)),
        "ok: " + std::string(kRunSucceededMessage)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_ / "src");
    fs::remove_all(dir_ / "dst");
    fs::create_directories(dir_ / "dst");
    fs::create_directories(dir_ / "src");
    RecordingFrontEnd front_end;
    write("src/A.CNC", "N10 G1 C1\r\nN20 G22 A8300\r\n");
    if (row.b_fails) {
      fs::create_directory(dir_ / "src" / "B.CNC");
    } else {
      write("src/B.CNC", "N10 G1 C1\r\n");
    }
    for (const char* name : {"C", "D", "E", "F", "G", "H"})
      write(std::string("src/") + name + ".CNC", "N10 G1 C1\r\n");
    front_end.responder.add([&](PartingParameters& parting) {
      // Waits for the workers' outputs of the next files beside the run's own output of A.
      for (int waited = 0; GetParam() > 0 && waited < 500; ++waited) {
        if (outputs_being_written(dir_ / "dst").size() >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      row.answer_for_a(parting);
    });
    std::vector<std::vector<std::string>> left_at_boxes;
    front_end.before_box = [&] { left_at_boxes.push_back(outputs_being_written(dir_ / "dst")); };
    if (row.b_fails) front_end.yes_no_answers = {false};

    run_batch(run_, front_end);

    std::vector<std::string> boxes;
    for (const std::string& event : front_end.events)
      if (!event.starts_with("progress")) boxes.push_back(event);
    EXPECT_EQ(boxes, row.boxes);
    ASSERT_EQ(left_at_boxes.size(), row.boxes.size());
    for (const std::vector<std::string>& left : left_at_boxes)
      EXPECT_EQ(left, std::vector<std::string>{});
  }
  // After the error question the run went on and converted the rest, workers or not.
  EXPECT_EQ(names("dst"),
            (std::vector<std::string>{"C.CN1", "D.CN1", "E.CN1", "F.CN1", "G.CN1", "H.CN1"}));
  EXPECT_EQ(read("dst/H.CN1"), "N10 G1 D1\r\n");
}

TEST_P(BatchTest, TrailingSeparatorGivesTheSamePaths) {
  write("src/A.CNC", "N10\r\n");
  run_.source_folder += kPathSeparator;
  run_.target_folder += kPathSeparator;
  run_batch(run_, front_end_);
  EXPECT_EQ(front_end_.events[0], "progress " + src("A.CNC") + " 1/1");
  EXPECT_EQ(front_end_.outcomes[0].output_path, (dir_ / "dst" / "A.CN1").string());
}

TEST_P(BatchTest, AnglePendingCarriesIntoTheNextFile) {
  write("src/A.CNC", "N10 G1 A30\r\n");
  write("src/B.CNC", "N10 G1 X1 A30\r\n");
  run_batch(run_, front_end_);
  EXPECT_EQ(read("dst/B.CN1"), "N10 G1 X1 A-150\r\n");
}

TEST_P(BatchTest, OutputsInTheSourceFolderAreNotFoundAgainNorWrittenOverInputs) {
  write("src/A.CNC", "N10 G1 C1\r\n");
  write("src/B.X", "N10 G1 C1\r\n");
  run_.target_folder = run_.source_folder;
  run_.file_mask = "*";
  run_.new_extension = "CNC";  // B.X becomes B.CNC, A.CNC would become itself
  front_end_.yes_no_answers = {false};
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(summary.matched, 2u);
  EXPECT_EQ(front_end_.outcomes[0].status, ConvertStatus::kSameFile);
  EXPECT_EQ(read("src/A.CNC"), "N10 G1 C1\r\n");
  EXPECT_EQ(read("src/B.CNC"), "N10 G1 D1\r\n");
  EXPECT_EQ(names("src"), (std::vector<std::string>{"A.CNC", "B.CNC", "B.X"}));
}

TEST_P(BatchTest, DryRunWritesAndDeletesNothing) {
  write("src/A.CNC", "N10 G1 C1\r\n");
  write("src/B.CNC", "G22 A8300\r\n");
  write("dst/B.CN1", "earlier\r\n");
  run_.dry_run = true;
  front_end_.responder.add(abandon_file());
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(summary.lines_changed, 1);
  EXPECT_EQ(names("dst"), (std::vector<std::string>{"B.CN1"}));
}

TEST_P(BatchTest, AnOutputThatReplacesTheMapChangesTheLaterFilesCalls) {
  run_.map_file_path = (dir_ / "dst" / "M.CN1").string();
  write("dst/M.CN1", "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=5\r\n[TX8D]\r\nsub1=6\r\n");
  write("src/A.CNC", "N10 G71 A5\r\n");
  write("src/Z.CNC", "N10 G71 A5\r\n");
  write("src/M.CNC", "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=5\r\n[TX8D]\r\nsub1=7\r\n");
  run_batch(run_, front_end_);
  EXPECT_EQ(read("dst/A.CN1"), "N10 G71 A6\r\n");
  EXPECT_EQ(read("dst/Z.CN1"), "N10 G71 A7\r\n");
}

// Inputs that would share an output name are refused, all of them, and an output of that
// name stays as it was; the others of the run are converted as usual.
TEST_P(BatchTest, InputsWithOneOutputNameAreAllRefused) {
  struct Case {
    std::string_view name;
    std::vector<std::string> inputs;  // in src/
    std::string mask;
    std::vector<std::string> refused;  // with the other inputs their cause names
    std::vector<std::string> targets;  // dst/ afterwards
  };
  const Case cases[] = {
      {"a backup beside the program",
       {"WELLE.CNC", "WELLE.BAK", "BOLZEN.CNC"},
       "*.*",
       {"WELLE.BAK: WELLE.CNC", "WELLE.CNC: WELLE.BAK"},
       {"BOLZEN.CN1", "WELLE.CN1"}},
      {"three, one of them named like the output",
       {"A.CNC", "A.OLD", "A.CN1"},
       "A.*",
       {"A.CN1: A.CNC und A.OLD", "A.CNC: A.CN1 und A.OLD", "A.OLD: A.CN1 und A.CNC"},
       {"WELLE.CN1"}},
#ifndef _WIN32  // where letter case tells names apart
      {"letter case, umlauts included",
       {"\xc3\xa4.cnc", "\xc3\x84.CNC", "B.CNC"},
       "*",
       {"\xc3\x84.CNC: \xc3\xa4.cnc", "\xc3\xa4.cnc: \xc3\x84.CNC"},
       {"B.CN1", "WELLE.CN1"}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "src");
    fs::remove_all(dir_ / "dst");
    fs::create_directories(dir_ / "src");
    fs::create_directories(dir_ / "dst");
    write("dst/WELLE.CN1", "an earlier output\r\n");
    for (const std::string& input : c.inputs) write("src/" + input, "N10 G1 C1\r\n");
    run_.file_mask = c.mask;
    front_end_.events.clear();
    front_end_.outcomes.clear();
    front_end_.yes_no_answers.assign(c.refused.size(), false);
    const BatchSummary summary = run_batch(run_, front_end_);

    std::vector<std::string> refused;
    for (const FileOutcome& outcome : front_end_.outcomes) {
      if (outcome.status != ConvertStatus::kNameCollision) continue;
      const std::size_t from = outcome.cause.find(" aus ") + 5;
      refused.push_back(outcome.name + ": " +
                        outcome.cause.substr(from, outcome.cause.find(';') - from));
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(summary.failed, c.refused.size());
    EXPECT_EQ(names("dst"), c.targets);
    EXPECT_EQ(read("dst/WELLE.CN1"), "an earlier output\r\n");
    // Each refused input is asked about in turn, as any failed file is.
    EXPECT_EQ(std::count_if(front_end_.events.begin(), front_end_.events.end(),
                            [](const std::string& e) { return e.starts_with("ask: "); }),
              static_cast<long>(c.refused.size()));
  }
}

TEST_P(BatchTest, ManyFilesWithQuestionsAndArmedAnglesBetweenThem) {
  // Every third file asks for values (and every other of them is abandoned there), and
  // every fifth leaves an angle armed at its end, so files converted ahead are taken,
  // converted again and asked about in turn.
  std::string expected_questions;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d.CNC", i);
    std::string text = "N10 G1 X1 A30\r\nN20 G1 C2\r\n";
    if (i % 3 == 0) text += "N30 G22 A8300\r\n";
    if (i % 5 == 0) text += "N40 G1 A10\r\n";
    write(std::string("src/") + name, text);
    if (i % 3 == 0)
      front_end_.responder.add(i % 2 ? abandon_file() : [](PartingParameters& p) {
        p.material_diameter = p.part_length = p.parting_tool_width = 10;
        p.parting_speed = p.parting_feed = 1;
        p.zero_point = 0;
      });
  }
  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(front_end_.responder.asked.size(), 14u);
  EXPECT_EQ(summary.abandoned, 7u);
  EXPECT_EQ(summary.converted, 33u);
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "dst/P%02d.CN1", i);
    if (i % 3 == 0 && i % 2) {
      EXPECT_FALSE(fs::exists(dir_ / name)) << name;
      continue;
    }
    // The file after one that armed an angle turns its first angle.
    const bool armed = i > 0 && (i - 1) % 5 == 0 && !((i - 1) % 3 == 0 && (i - 1) % 2);
    const std::string first = armed ? "N10 G1 X1 A-150\r\n" : "N10 G1 X1 A30\r\n";
    EXPECT_EQ(read(name).substr(0, first.size()), first) << name;
  }
}

TEST_P(BatchTest, AnInputLinkedToAnEarlierOutputReadsThatOutput) {
  write("src/A.CNC", "N10 G1 C1\r\n");
  write("dst/A.CN1", "N10 G92 P1\r\n");  // from an earlier run
  std::error_code error;
  fs::create_symlink(dir_ / "dst" / "A.CN1", dir_ / "src" / "B.CNC", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  run_batch(run_, front_end_);
  EXPECT_EQ(read("dst/B.CN1"), "N10 G1 D1\r\n");
}

// The user may save the map at any time; what a file's calls see is the map as it is when
// the file starts and after every answer the user gives.
TEST_P(BatchTest, AMapSavedDuringTheRunIsSeenFromTheNextFileOrAnswerOn) {
  const auto map = [](char replacement) {
    return "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=5\r\n[TX8D]\r\nsub1=" +
           std::string(1, replacement) + "\r\n";
  };
  write("src/A.CNC", "N10 G71 A5\r\n");
  write("src/B.CNC", "N10 G71 A5\r\nN20 G22 A8300\r\nN30 G71 A5\r\n");
  write("src/C.CNC", "N10 G71 A5\r\n");
  front_end_.on_progress = [&](std::size_t index) {
    if (index == 2) write("Varsik.INI", map('6'));  // appears between A and B
  };
  front_end_.responder.add([&](PartingParameters& p) {
    write("Varsik.INI", map('7'));  // changed while B's question was open
    p.material_diameter = p.part_length = p.parting_tool_width = 10;
    p.parting_speed = p.parting_feed = 1;
    p.zero_point = 0;
  });
  run_batch(run_, front_end_);
  EXPECT_EQ(read("dst/A.CN1"), "N10 G71 A5\r\n");
  const std::string b = read("dst/B.CN1");
  EXPECT_EQ(b.substr(0, 12), "N10 G71 A6\r\n");
  EXPECT_EQ(b.substr(b.size() - 12), "N30 G71 A7\r\n");
  EXPECT_EQ(read("dst/C.CN1"), "N10 G71 A7\r\n");
}

// A long program whose cycles use a diameter set about 130 KB before them, in stretches of
// 256 KiB each filled up by a comment: it must come out whole, ending with its last block.
TEST_P(BatchTest, ALongProgramWithCyclesFarFromItsValuesComesOutWhole) {
  constexpr std::size_t kStretch = 256 * 1024;
  std::string program = "N1 G59 Z100\r\nL2/50\r\nL3/3\r\nL7/1200\r\nL8/0.05\r\nL1/40\r\n";
  long lines = 6;
  int cycles = 0;
  const auto add = [&](const std::string& line) {
    program += line + "\r\n";
    ++lines;
  };
  for (int stretch = 0; stretch < 13; ++stretch) {
    const std::size_t end = (stretch + 1) * kStretch;
    if (stretch >= 1 && stretch <= 10) {
      add("G22 A8300");
      ++cycles;
    }
    while (program.size() < end - kStretch / 2) add("X1 Z1");
    add("L1/" + std::to_string(40 + stretch));
    while (program.size() < end - 300) add("X1 Z1");
    if (stretch == 12) break;
    add("(" + std::string(end - program.size() - 4, 'F') + ")");
  }
  add("N99999 M30");
  ASSERT_GT(program.size(), 3'000'000u);
  write("src/P.CNC", program);
  if (run_.worker_threads > 0) run_.worker_threads = 2;  // as on a machine with two cores

  const BatchSummary summary = run_batch(run_, front_end_);
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(summary.cycles_built, cycles);
  const std::string output = read("dst/P.CN1");
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), lines);
  const std::string last = "\r\nN99999 M30\r\n";
  ASSERT_GE(output.size(), last.size());
  EXPECT_EQ(output.substr(output.size() - last.size()), last);
  EXPECT_TRUE(front_end_.responder.asked.empty());
}

// The closing message counts the calls that the map left untranslated, and names the map
// file that was looked for when there is none.
TEST_P(BatchTest, TheClosingMessageTellsOfUntranslatedCalls) {
  const std::string map_path = run_.map_file_path;
  struct Case {
    std::string_view name;
    std::string map;  // empty: no map file
    std::string program;
    std::string message;
  };
  const Case cases[] = {
      {"every call mapped", "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=912\r\n",
       "N10 G71 A12\r\n", std::string(kRunSucceededMessage)},
      {"no calls and no map", "", "N10 G1 C1\r\n", std::string(kRunSucceededMessage)},
      {"one call without an entry", "[Subroutines]\r\nanz=0\r\n", "N10 G71 A12\r\n",
       std::string(kRunSucceededMessage) +
           "\r1 Unterprogrammaufruf blieb ohne Zuordnung unverändert."},
      {"no map at all", "", "N10 G71 A12\r\nN20 G72 A13\r\n",
       std::string(kRunSucceededMessage) +
           "\r2 Unterprogrammaufrufe blieben ohne Zuordnung unverändert.\rDie Zuordnungsdatei \"" +
           map_path + "\" wurde nicht gefunden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(map_path);
    if (!c.map.empty()) std::ofstream(map_path, std::ios::binary) << c.map;
    write("src/A.CNC", c.program);
    write("src/B.CNC", "N10\r\n");
    front_end_.events.clear();
    run_batch(run_, front_end_);
    EXPECT_EQ(front_end_.events.back(), "ok: " + c.message);
  }
}

// A name that the target's file system cannot hold is named as the cause, not a failed
// write; the run goes on.
TEST_P(BatchTest, AnOutputNameTooLongForTheFileSystemIsNamedAsSuch) {
  const std::string long_name(254, 'W');  // 257 characters with the new extension
  write("src/" + long_name, "N10\r\n");
  write("src/B.CNC", "N10\r\n");
  run_.file_mask = "*";
  front_end_.yes_no_answers = {false};
  const BatchSummary summary = run_batch(run_, front_end_);
  ASSERT_EQ(front_end_.outcomes.size(), 2u);
  EXPECT_EQ(front_end_.outcomes[1].status, ConvertStatus::kNameTooLong);
  EXPECT_EQ(front_end_.outcomes[1].cause,
            "Der Name der Zieldatei ist für das Zielverzeichnis zu lang.");
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(names("dst"), std::vector<std::string>{"B.CN1"});
}

// Changes an input while the conversion reads it, at its first read.
class ChangingInput : public FileFaults {
 public:
  explicit ChangingInput(std::function<void(const std::string& path)> change)
      : change_(std::move(change)) {}
  int open_input(const std::string&) override { return 0; }
  int create_output(const std::string&) override { return 0; }
  void closed() override {}
  std::uint64_t input_room(const std::string& path) override {
    if (path.ends_with("B.CNC") && !changed_) {
      changed_ = true;
      change_(path);
    }
    return UINT64_MAX;
  }
  std::uint64_t output_room(const std::string&) override { return UINT64_MAX; }

 private:
  std::function<void(const std::string& path)> change_;
  bool changed_ = false;
};

// An input written, truncated or replaced while it is read fails with its cause, and the
// earlier output stays; a run with workers converts it, as they read it before it changed,
// only as it is when the run comes to it.
TEST(ChangingInputTest, AnInputThatChangesWhileItIsReadFailsAndTheOutputStays) {
  struct Case {
    std::string_view name;
    std::function<void(const std::string& path)> change;
  };
  const Case cases[] = {
      {"appended to",
       [](const std::string& path) {
         std::ofstream(path, std::ios::app | std::ios::binary) << "N99 G1 C9\r\n";
       }},
      {"truncated", [](const std::string& path) { fs::resize_file(path, 3); }},
#ifndef _WIN32  // where a file being read can be replaced
      {"replaced",
       [](const std::string& path) {
         std::ofstream(path + ".new", std::ios::binary) << "N10 G92 P1\r\n";
         fs::rename(path + ".new", path);
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::create_directories(folder.path() / "src");
    fs::create_directories(folder.path() / "dst");
    for (const char* name : {"A.CNC", "B.CNC", "C.CNC"})
      std::ofstream(folder.path() / "src" / name, std::ios::binary) << "N10 G1 C1\r\nN20 M30\r\n";
    std::ofstream(folder.path() / "dst" / "B.CN1", std::ios::binary) << "earlier\r\n";
    ChangingInput faults(c.change);
    ConversionRun run;
    run.source_folder = folder / "src";
    run.file_mask = "*.CNC";
    run.target_folder = folder / "dst";
    run.new_extension = "CN1";
    run.worker_threads = 0;
    run.faults = &faults;
    RecordingFrontEnd front_end;
    front_end.yes_no_answers = {false};

    const BatchSummary summary = run_batch(run, front_end);

    ASSERT_EQ(front_end.outcomes.size(), 3u);
    EXPECT_EQ(front_end.outcomes[1].status, ConvertStatus::kInputChanged);
    EXPECT_EQ(summary.converted, 2u);
    std::ifstream in(folder.path() / "dst" / "B.CN1", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier\r\n");
  }
}

TEST(WorkerThreadsTest, FollowTheUsableProcessorsUnlessAsked) {
  struct Case {
    int requested;
    std::size_t processors;
    std::size_t threads;
  };
  const Case cases[] = {{-1, 1, 0}, {-1, 2, 2}, {-1, 6, 6}, {-1, 64, 8},
                        {0, 8, 0},  {3, 1, 3},  {12, 2, 12}};
  for (const Case& c : cases)
    EXPECT_EQ(worker_threads_for(c.requested, c.processors), c.threads)
        << c.requested << " asked, " << c.processors << " processors";
}

INSTANTIATE_TEST_SUITE_P(OneAfterTheOther, BatchTest, testing::Values(0));
INSTANTIATE_TEST_SUITE_P(ConvertedAhead, BatchTest, testing::Values(3));

TEST(OutputNameTest, Table) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"PART.CNC", "PART.CN1"},
      {"PART.A", "PART.CN1"},
      {"PART", "PARTCN1"},
      {"PART.BACKUP", "PART.BACKUPCN1"},
      {".CNC", ".CNCCN1"},
      {"PART.", "PART.CN1"},
      {"A.B.CNC", "A.B.CN1"},
      {"P.\u00c4\u00d6\u00dc", "P.CN1"},
      {"P.\u00c4\u00d6\u00dcX", "P.\u00c4\u00d6\u00dcXCN1"},
      {"A.CNC.BACKUP", "A.CNC.BACKUPCN1"},
      {"X", "XCN1"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(output_name(name, "CN1"), expected) << name;
}

}  // namespace
}  // namespace tx8conv
