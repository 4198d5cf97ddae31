/*
 * Tests can_convert_ahead on pairs of folders, and tests that FilesAhead hands over a worker's
 * conversion only when its assumed start holds. Each case has take_next hand out two files, takes
 * the first, then changes the map file or the run's state before taking the second. A result that
 * is handed over is committed and compared with the run's own conversion of the same file from the
 * same state. Cases that need symbolic links are skipped where none can be made.
 */
#include "engine/parallel/files_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CanConvertAheadTest, Table) {
  TempFolder folder;
  fs::create_directories(folder.path() / "src");
  fs::create_directories(folder.path() / "dst");
  std::error_code error;
  fs::create_directory_symlink(folder.path() / "dst", folder.path() / "dst-link", error);
  // Only a symbolic link that was actually created makes the link case meaningful.
  const bool links = !error;
  struct Case {
    std::string_view source, target;
    bool expected;
    bool needs_links = false;
  };
  // "src/" names the same folder as "src" once its trailing separator is stripped, and "dst-link"
  // leads to "dst", so each must be refused.
  const Case cases[] = {
      {"src", "dst", true},
      {"src", "src", false},
      {"src", "src/", false},
      {"dst-link", "dst", false, true},
  };
  for (const Case& c : cases) {
    if (c.needs_links && !links) continue;
    EXPECT_EQ(can_convert_ahead(folder / c.source, folder / c.target), c.expected)
        << c.source << " " << c.target;
  }
}

// The "map changed meanwhile" case drops the last three bytes "6\r\n" and appends "7\r\n", so only
// the last value differs.
const std::string kMap = "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=5\r\n[TX8D]\r\nsub1=6\r\n";

// Each case hands out two files and takes the second under one condition; a result is
// handed over exactly when converting the file on the run's thread would give it.
TEST(FilesAheadTest, TakesAResultOnlyWhenItsAssumedStartHolds) {
  TempFolder folder;
  const fs::path src = folder.path() / "src";
  const fs::path dst = folder.path() / "dst";
  fs::create_directories(src);
  fs::create_directories(dst);
  const std::string map_path = folder / "Varsik.INI";
  write(src / "A.CNC", "N10 G71 A5\r\nN20 G1 C1\r\n");
  write(src / "Q.CNC", "N10 G22 A8300\r\n");  // asks for the values of its cycle
  std::error_code error;
  fs::create_symlink(src / "A.CNC", src / "L.CNC", error);
  const bool links = !error;

  struct Case {
    std::string_view name;
    std::string_view file;
    std::function<void(RunState&)> set_state;
    std::function<void()> before_take;
    bool taken;
    bool worker_failed = false;
  };
  // Generic, so the same lambda serves as both set_state and before_take.
  const auto nothing = [](auto&...) {};
  const Case cases[] = {
      {"plain", "A.CNC", nothing, nothing, true},
      {"angle armed", "A.CNC", [](RunState& s) { s.flags.angle_pending = true; }, nothing, false},
      {"line flag left set", "A.CNC", [](RunState& s) { s.flags.line_has_angle = true; }, nothing,
       false},
      {"asks the user", "Q.CNC", nothing, nothing, false},
      {"missing input", "X.CNC", nothing, nothing, false, true},
      {"map changed meanwhile", "A.CNC", nothing,
       [&] { write(map_path, kMap.substr(0, kMap.size() - 3) + "7\r\n"); }, false},
      {"map saved again unchanged", "A.CNC", nothing, [&] { write(map_path, kMap); }, true},
      {"symbolic link", "L.CNC", nothing, nothing, false},
  };
  for (const Case& c : cases) {
    if (c.file == "L.CNC" && !links) continue;
    SCOPED_TRACE(c.name);
    // Rewritten for every case, so that an earlier case's map change does not carry over.
    write(map_path, kMap);
    SubroutineMap map(map_path);
    const std::vector<FileJob> jobs = {{(src / "A.CNC").string(), (dst / "FIRST.CN1").string()},
                                       {(src / c.file).string(), (dst / "OUT.CN1").string()}};
    // The run's options; the workers bring their own map lookup and answers.
    const ConversionOptions run_options{"%\n", "\nM30\n", true};
    FilesAhead ahead(jobs, src.string(), run_options, FileLogDetail::kNone, 1);
    RunState state;
    start_file(state, jobs[0].input_path, src.string());
    bool worker_failed = true;
    // With a window far above two, this first call hands out both jobs with the table the map
    // gives now; that table is what the second job's worker assumes.
    ASSERT_TRUE(ahead.take_next(state, map.current(), worker_failed));
    EXPECT_FALSE(worker_failed);

    // Runs only after both jobs were handed out, so a change to the map file here cannot reach the
    // worker's table.
    c.before_take();
    // A fresh state, so that set_state's change is the only thing that differs from the worker's
    // assumed start.
    state = RunState();
    c.set_state(state);
    start_file(state, jobs[1].input_path, src.string());
    const RunState state_at_start = state;
    const std::unique_ptr<AheadResult> result =
        ahead.take_next(state, map.current(), worker_failed);
    // Only "missing input" expects worker_failed; "asks the user" ends as kAbandoned without
    // counting as a failure.
    ASSERT_EQ(result != nullptr, c.taken);
    EXPECT_EQ(worker_failed, c.worker_failed);
    if (!result) continue;
    // The worker's output has no name until it is committed, and it must be committed before it
    // can be read below.
    ASSERT_TRUE(result->output.commit());

    // What the run's own conversion gives from the same start.
    RunState own_state = state_at_start;
    FileStats own_stats;
    // No answers are needed, because a taken result was converted without a question.
    ScriptedResponder no_answers;
    TableLookup map_now(map.current());
    ConversionOptions options = run_options;
    options.subroutines = &map_now;
    options.responder = &no_answers;
    ASSERT_EQ(convert_file(jobs[1].input_path, (dst / "OWN.CN1").string(), src.string(), options,
                           own_state, own_stats),
              ConvertStatus::kOk);
    EXPECT_EQ(read(dst / "OUT.CN1"), read(dst / "OWN.CN1"));
    // Equality in every field, so that the run could continue from the worker's end state.
    EXPECT_TRUE(result->state_after == own_state);
    EXPECT_EQ(result->stats.calls_mapped, own_stats.calls_mapped);
  }
}

}  // namespace
}  // namespace tx8conv
