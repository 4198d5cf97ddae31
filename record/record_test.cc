// The record of runs of the engine: its fields for each outcome, the values' origins, the
// same record with and without worker threads, the JSON writer and the answers it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "engine/temp_folder.h"
#include "engine/test_support.h"
#include "record/answers.h"
#include "record/background_record.h"
#include "record/json_record.h"
#include "record/recording_front_end.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// A front end that answers every request with `answer` (or abandons the file when it is
// null) and ends the run when `end_run` is set.
class Answering : public RunFrontEnd {
 public:
  void show_progress(std::string_view, std::size_t, std::size_t) override {}
  void show_message(std::string_view) override {}
  bool ask_yes_no(std::string_view) override { return false; }
  void file_finished(const FileOutcome&) override {}
  void request_missing_parameters(PartingParameters& parting) override {
    ++asked;
    if (end_run) {
      parting.abort_all = true;
    } else if (feed < 0) {
      parting.abort_file = true;
    } else {
      parting.parting_feed = feed;
    }
  }
  double feed = -1;
  bool end_run = false;
  int asked = 0;
};

// Keeps what a record writer is given.
class KeptRecord : public RecordWriter {
 public:
  bool begin(const RunHeader& h) override {
    header = h;
    return true;
  }
  void add(RecordedFile file) override { files.push_back(std::move(file)); }
  bool finish(const RunFooter& f) override {
    footer = f;
    return true;
  }
  RunHeader header;
  std::vector<RecordedFile> files;
  RunFooter footer;
};

// Sets every cut-off value but the feed, on lines 1 to 5, then calls the cycle on line 7.
constexpr std::string_view kNeedsFeed =
    "N1 L1/40\r\nN2 L2/12.5\r\nN3 L3/3\r\nN4 L7/1500\r\nN5 G59 Z100\r\nN6 G1 X1 C2\r\n"
    "N7 G22 A8300\r\n";
constexpr std::string_view kCalls = "N1 G71 A12\r\nN2 G72 A77\r\nN3 G71 A12\r\n";

class RecordTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.path() / "src");
    fs::create_directories(folder_.path() / "out");
    write("Varsik.INI", "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=912\r\n");
  }
  void write(const std::string& name, std::string_view bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ConversionRun run_settings(int threads = 0) {
    ConversionRun run;
    run.source_folder = folder_ / "src";
    run.target_folder = folder_ / "out";
    run.file_mask = "*.CNC";
    run.new_extension = "CN1";
    run.map_file_path = folder_ / "Varsik.INI";
    run.worker_threads = threads;
    run.log = FileLogDetail::kFull;
    return run;
  }
  // Runs with a record and returns it.
  KeptRecord record(const ConversionRun& run, const AnswerBook* answers = nullptr,
                    RunMode mode = RunMode::kConvert) {
    KeptRecord kept;
    RecordingFrontEnd recording(user_, &kept, answers, mode);
    kept.begin({});
    kept.finish({"", run_batch(run, recording), recording.check_totals()});
    return kept;
  }

  TempFolder folder_;
  Answering user_;
};

// Each outcome with the fields that the record keeps of it.
TEST_F(RecordTest, EachOutcomeWithItsFields) {
  write("src/A.CNC", kCalls);
  write("src/B.CNC", kNeedsFeed);
  write("src/C.CNC", "N1 G1 C1\r\n");
  write("src/C.BAK", "N1 G1 C1\r\n");  // the same output name as C.CNC
  fs::create_directory(folder_.path() / "src" / "D.CNC");
  ConversionRun every_file = run_settings();
  every_file.file_mask = "*";
  const KeptRecord kept = record(every_file);
  ASSERT_EQ(kept.files.size(), 5u);

  const struct {
    std::string_view name;
    ConvertStatus status;
    std::string_view cause;
    bool has_output_digest;
    bool has_input_digest;
  } expected[] = {
      {"A.CNC", ConvertStatus::kOk, "", true, true},
      {"B.CNC", ConvertStatus::kAbandoned, describe(ConvertStatus::kAbandoned), false, true},
      {"C.BAK", ConvertStatus::kNameCollision, "ergäbe sich auch aus C.CNC", false, true},
      {"C.CNC", ConvertStatus::kNameCollision, "ergäbe sich auch aus C.BAK", false, true},
      {"D.CNC", ConvertStatus::kInputOpenFailed, describe(ConvertStatus::kInputOpenFailed), false,
       false},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const RecordedFile& file = kept.files[i];
    SCOPED_TRACE(file.outcome.name);
    EXPECT_EQ(file.outcome.name, expected[i].name);
    EXPECT_EQ(file.outcome.status, expected[i].status);
    EXPECT_NE(shown_cause(file.outcome).find(expected[i].cause), std::string::npos)
        << shown_cause(file.outcome);
    EXPECT_EQ(!file.output_sha256.empty(), expected[i].has_output_digest);
    EXPECT_EQ(!file.input_sha256.empty(), expected[i].has_input_digest);
    if (expected[i].has_input_digest) {
      EXPECT_EQ(file.input_sha256, sha256_hex(read("src/" + std::string(expected[i].name))));
    }
  }
  // The converted file: its digests are those of the files on disk, its lines and calls.
  const RecordedFile& a = kept.files[0];
  EXPECT_EQ(a.output_sha256, sha256_hex(read("out/A.CN1")));
  EXPECT_EQ(a.output_size, read("out/A.CN1").size());
  EXPECT_EQ(a.input_size, kCalls.size());
  const FileLog& log = log_of(a.outcome);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].line_number, 1);
  EXPECT_EQ(log.view(log.lines[0].before), "N1 G71 A12");
  EXPECT_EQ(log.view(log.lines[0].after), "N1 G71 A912");
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.view(log.calls[0].digits), "12");
  EXPECT_EQ(log.view(log.calls[0].replacement), "912");
  EXPECT_EQ(log.calls[0].count, 2);
  ASSERT_EQ(a.outcome.stats.unmapped_calls.size(), 1u);
  EXPECT_EQ(a.outcome.stats.unmapped_calls[0].line_number, 2);
  EXPECT_EQ(kept.footer.summary.converted, 1u);
  EXPECT_EQ(kept.footer.summary.failed, 3u);
}

// A cycle's values come from the lines that set them or from the user; a run that the user
// ends at a file records it too.
TEST_F(RecordTest, CycleValuesKeepTheirOrigin) {
  write("src/B.CNC", kNeedsFeed);
  user_.feed = 0.25;
  const KeptRecord kept = record(run_settings());
  ASSERT_EQ(kept.files.size(), 1u);
  const FileLog& log = log_of(kept.files[0].outcome);
  ASSERT_EQ(log.cycles.size(), 1u);
  const LoggedCycle& cycle = log.cycles[0];
  EXPECT_EQ(cycle.line_number, 7);
  EXPECT_EQ(log.view(cycle.block), "N217G217D40F0.25T12.5V188W3Z100");
  const std::vector<std::pair<std::string_view, long>> origins = {
      {"L1", 1}, {"L2", 2}, {"L3", 3}, {"L7", 4}, {"L8", kTypedByUser}, {"G59", 5}};
  ASSERT_EQ(cycle.values().size(), origins.size());
  for (std::size_t i = 0; i < origins.size(); ++i) {
    EXPECT_EQ(cycle.values()[i].word, origins[i].first);
    EXPECT_EQ(cycle.values()[i].origin, origins[i].second) << origins[i].first;
  }
  EXPECT_EQ(cycle.values()[4].value, 0.25);

  user_.end_run = true;
  const KeptRecord ended = record(run_settings());
  ASSERT_EQ(ended.files.size(), 1u);
  EXPECT_EQ(ended.files[0].outcome.status, ConvertStatus::kRunEnded);
  EXPECT_TRUE(ended.footer.summary.ended_early);
}

// Worker threads make the same record as a run without them.
TEST_F(RecordTest, WorkersMakeTheSameRecord) {
  for (int i = 0; i < 40; ++i)
    write(
        "src/P" + std::to_string(100 + i) + ".CNC",
        i % 3 == 0 ? std::string(kCalls) : "N1 L9/30\r\nN2 L10/20\r\nN3 L11/1\r\nN4 G22 A8001\r\n");
  const KeptRecord alone = record(run_settings(0));
  const KeptRecord ahead = record(run_settings(2));
  ASSERT_EQ(alone.files.size(), ahead.files.size());
  for (std::size_t i = 0; i < alone.files.size(); ++i) {
    const RecordedFile& a = alone.files[i];
    const RecordedFile& b = ahead.files[i];
    SCOPED_TRACE(a.outcome.name);
    EXPECT_EQ(a.input_sha256, b.input_sha256);
    EXPECT_EQ(a.output_sha256, b.output_sha256);
    ASSERT_EQ(log_of(a.outcome).lines.size(), log_of(b.outcome).lines.size());
    ASSERT_EQ(log_of(a.outcome).cycles.size(), log_of(b.outcome).cycles.size());
    for (std::size_t c = 0; c < log_of(a.outcome).cycles.size(); ++c)
      for (std::size_t v = 0; v < log_of(a.outcome).cycles[c].values().size(); ++v)
        EXPECT_EQ(log_of(a.outcome).cycles[c].values()[v].origin,
                  log_of(b.outcome).cycles[c].values()[v].origin);
  }
}

// Each mapped number is logged once with its count, in the order the numbers first came:
// also numbers whose first eight digits agree, and numbers that differ by a leading zero.
TEST_F(RecordTest, MappedNumbersAreCountedApart) {
  write("Varsik.INI",
        "[Subroutines]\r\nanz=4\r\n[TX8]\r\nsub1=123456789\r\nsub2=123456780\r\nsub3=12\r\n"
        "sub4=012\r\n[TX8D]\r\nsub1=1\r\nsub2=2\r\nsub3=3\r\nsub4=4\r\n");
  write("src/A.CNC",
        "N1 G71 A123456789\r\nN2 G71 A12\r\nN3 G71 A123456780\r\nN4 G71 A012\r\n"
        "N5 G71 A123456789\r\nN6 G71 A12\r\nN7 G71 A123456789\r\n");
  const KeptRecord kept = record(run_settings());
  const FileLog& log = log_of(kept.files.at(0).outcome);
  const std::vector<std::tuple<std::string_view, std::string_view, long>> expected = {
      {"123456789", "1", 3}, {"12", "3", 2}, {"123456780", "2", 1}, {"012", "4", 1}};
  ASSERT_EQ(log.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log.view(log.calls[i].digits), std::get<0>(expected[i]));
    EXPECT_EQ(log.view(log.calls[i].replacement), std::get<1>(expected[i]));
    EXPECT_EQ(log.calls[i].count, std::get<2>(expected[i])) << std::get<0>(expected[i]);
  }
}

// A file logs its first changed lines and counts the rest.
TEST_F(RecordTest, ChangedLinesAreBounded) {
  std::string program;
  for (std::size_t i = 0; i < kMaxLoggedLines + 5; ++i) program += "N1 G1 C1\r\n";
  write("src/A.CNC", program);
  const KeptRecord kept = record(run_settings());
  const FileLog& log = log_of(kept.files.at(0).outcome);
  EXPECT_EQ(log.lines.size(), kMaxLoggedLines);
  EXPECT_EQ(log.lines_not_kept, 5);
  EXPECT_EQ(log.lines.back().line_number, static_cast<long>(kMaxLoggedLines));
}

// The JSON record: its fields, and the answers it gives to a later run of the same file
// only.
TEST_F(RecordTest, JsonRecordAndItsAnswers) {
  write("src/B.CNC", kNeedsFeed);
  user_.feed = 0.25;
  const std::string path = folder_ / "r.json";
  {
    const std::unique_ptr<RecordWriter> writer = make_json_record(path);
    RecordingFrontEnd recording(user_, writer.get(), nullptr, RunMode::kConvert);
    ASSERT_TRUE(writer->begin({"1.0.0",
                               "2026-01-01T00:00:00Z",
                               RunMode::kConvert,
                               {{"mask", std::string("*.CNC")}, {"threads", 0L}},
                               record_map(folder_ / "Varsik.INI")}));
    const BatchSummary summary = run_batch(run_settings(), recording);
    ASSERT_TRUE(writer->finish({"2026-01-01T00:00:01Z", summary, {}}));
  }
  const nlohmann::json json = nlohmann::json::parse(read("r.json"));
  EXPECT_EQ(json["format_version"], kRecordFormatVersion);
  EXPECT_EQ(json["options"]["mask"], "*.CNC");
  EXPECT_EQ(json["map"]["entries"], 1);
  EXPECT_EQ(json["totals"]["converted"], 1);
  const nlohmann::json& file = json["files"][0];
  EXPECT_EQ(file["outcome"], "converted");
  EXPECT_EQ(file["output"]["sha256"], sha256_hex(read("out/B.CN1")));
  // Each value is the tuple [word, value, origin]: the feed was typed, the diameter set by
  // line 1.
  EXPECT_EQ(file["cycles"][0]["values"][4], nlohmann::json::parse(R"(["L8",0.25,"typed"])"));
  EXPECT_EQ(file["cycles"][0]["values"][0][0], "L1");
  EXPECT_EQ(file["cycles"][0]["values"][0][2], 1);

  std::string error;
  const std::optional<AnswerBook> book = load_answers(path, error);
  ASSERT_TRUE(book) << error;
  const std::string sha = sha256_hex(kNeedsFeed);
  EXPECT_TRUE(book->find("B.CNC", sha, 7));
  EXPECT_FALSE(book->find("B.CNC", sha, 6));
  EXPECT_FALSE(book->find("X.CNC", sha, 7));
  EXPECT_FALSE(book->find("B.CNC", sha256_hex("other"), 7));

  // A later run takes the value without asking and records it as taken.
  user_.feed = -1;
  user_.asked = 0;
  const KeptRecord again = record(run_settings(), &*book);
  EXPECT_EQ(user_.asked, 0);
  ASSERT_EQ(again.files.at(0).outcome.status, ConvertStatus::kOk);
  const LoggedCycle& taken = log_of(again.files[0].outcome).cycles.at(0);
  ASSERT_EQ(taken.values().size(), 6u);
  EXPECT_EQ(taken.values()[4].origin, kTakenFromRecord);
  // An edited input is asked about again.
  write("src/B.CNC", std::string(kNeedsFeed) + "N8 M30\r\n");
  const KeptRecord edited = record(run_settings(), &*book);
  EXPECT_EQ(user_.asked, 1);
  EXPECT_EQ(edited.files.at(0).outcome.status, ConvertStatus::kAbandoned);
}

// JSON keeps program text and names exactly: quotes, backslashes, control characters and NUL
// escaped, Windows-1252 as its characters, and (where a name can hold one) a name byte that
// is no UTF-8 as U+FFFD.
TEST_F(RecordTest, JsonKeepsTextExactly) {
  using namespace std::string_literals;
  const std::string line = "N1 G1 X1 C2 (\"\\\x01\x00\xC4\x80)"s;
#ifdef _WIN32
  // Windows names are UTF-16, so each comes to the program as well-formed UTF-8.
  const std::string name = "A.CNC", shown_name = "A.CNC";
#else
  const std::string name = "A\xFF.CNC", shown_name = "A\xEF\xBF\xBD.CNC";
#endif
  write("src/" + name, line + "\r\n");
  const std::string path = folder_ / "r.json";
  {
    const std::unique_ptr<RecordWriter> writer = make_json_record(path);
    RecordingFrontEnd recording(user_, writer.get(), nullptr, RunMode::kConvert);
    ASSERT_TRUE(writer->begin({}));
    ASSERT_TRUE(writer->finish({"", run_batch(run_settings(), recording), {}}));
  }
  const nlohmann::json file = nlohmann::json::parse(read("r.json"))["files"].at(0);
  EXPECT_EQ(file["name"], shown_name);
  const std::string read_as = "N1 G1 X1 C2 (\"\\\x01\x00\xC3\x84\xE2\x82\xAC)"s;
  EXPECT_EQ(file["changed_lines"].at(0),
            nlohmann::json::array({1, read_as, "N1 G1 X1 D2" + read_as.substr(11)}));
}

#ifndef _WIN32
// A cause that names files names them as well-formed UTF-8 too: two inputs that would give
// one output name, each holding a byte that is no UTF-8.
TEST_F(RecordTest, JsonCausesNameFilesAsWellFormedText) {
  write("src/B\xFF.CNC", "N1 G1 X1\r\n");
  write("src/b\xFF.cnc", "N1 G1 X1\r\n");
  ConversionRun run = run_settings();
  run.file_mask = "*.*";
  const std::string path = folder_ / "r.json";
  {
    const std::unique_ptr<RecordWriter> writer = make_json_record(path);
    RecordingFrontEnd recording(user_, writer.get(), nullptr, RunMode::kConvert);
    ASSERT_TRUE(writer->begin({}));
    ASSERT_TRUE(writer->finish({"", run_batch(run, recording), {}}));
  }
  const nlohmann::json record = nlohmann::json::parse(read("r.json"));
  const std::string cause = record["files"].at(0)["cause"];
  EXPECT_NE(cause.find("\xEF\xBF\xBD"), std::string::npos) << cause;
}
#endif

// A writer on its own thread hands on every file, in order, however many there are against
// the batches it wakes for and the files it lets wait.
TEST(BackgroundRecordTest, HandsOnEveryFileInOrder) {
  for (const int count : {0, 1, 15, 16, 17, 64, 65, 1000}) {
    auto kept = std::make_unique<KeptRecord>();
    const KeptRecord& seen = *kept;
    const std::unique_ptr<RecordWriter> writer = in_background(std::move(kept));
    ASSERT_TRUE(writer->begin({}));
    for (int i = 0; i < count; ++i) {
      RecordedFile file;
      file.outcome.name = std::to_string(i);
      writer->add(std::move(file));
    }
    ASSERT_TRUE(writer->finish({}));
    ASSERT_EQ(seen.files.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(seen.files[i].outcome.name, std::to_string(i));
  }
}

TEST(AnswerBookTest, RefusesWhatIsNoRecord) {
  const std::string deep(100000, '[');
  for (const std::string_view text :
       {std::string_view(""), std::string_view("{"), std::string_view("[]"),
        std::string_view(R"({"format":"other"})"), std::string_view(R"({"format":7})"),
        std::string_view(R"({"format":"tx8conv-record","format_version":0})"),
        std::string_view(R"({"format":"tx8conv-record","format_version":3})"),
        std::string_view(R"({"format":"tx8conv-record","format_version":"1"})"),
        std::string_view(deep)}) {
    std::string error;
    EXPECT_FALSE(AnswerBook::parse(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // Both versions of the record give the typed value only; fields of another kind than the
  // record's own are passed over.
  struct Written {
    int version;
    std::string_view values;  // of the cycle at line 3
    std::string_view odd;     // of the cycle at line 4, none of them usable
  };
  const Written versions[] = {
      {1, R"([{"word":"L8","value":0.5,"origin":"typed"},
              {"word":"L1","value":9,"origin":"line","line":2}])",
       R"([{"word":"L8","value":"0.5","origin":"typed"},{"word":"L1","value":9,"origin":5},
           ["L3",1,"typed"]])"},
      {2, R"([["L8",0.5,"typed"],["L1",9,2]])",
       R"([["L8","0.5","typed"],["L1",9,"line"],[7,1,"typed"],["L2",1],["L3",1,"typed",0],
           {"word":"L7","value":1,"origin":"typed"}])"}};
  std::optional<AnswerBook> book;
  for (const Written& written : versions) {
    const std::string record =
        R"({"format":"tx8conv-record","format_version":)" + std::to_string(written.version) +
        R"(,"files":[{"name":"A","input":{"sha256":"s"},"cycles":[{"line":3,"values":)" +
        std::string(written.values) + R"(},{"line":"5","values":[]},{"line":4,"values":)" +
        std::string(written.odd) + R"(}]},{"name":7,"input":{"sha256":"s"},"cycles":[]},
        {"name":"B","input":[],"cycles":[]}]})";
    std::string error;
    book = AnswerBook::parse(record, error);
    ASSERT_TRUE(book) << error << record;
    const std::vector<GivenValue>* given = book->find("A", "s", 3);
    ASSERT_TRUE(given) << record;
    ASSERT_EQ(given->size(), 1u);
    EXPECT_EQ(given->at(0).word, "L8");
    EXPECT_EQ(given->at(0).value, 0.5);
    EXPECT_FALSE(book->find("A", "s", 4)) << record;
    EXPECT_FALSE(book->find("A", "s", 5));
  }
  const std::vector<GivenValue>* given = book->find("A", "s", 3);
  PartingParameters parting;
  parting.parameter_set = ParameterSet::kCutOff;
  EXPECT_FALSE(AnswerBook::fill(*given, parting));  // the others are still missing
  EXPECT_EQ(parting.parting_feed, kMissing);
  parting.material_diameter = parting.part_length = parting.parting_tool_width =
      parting.parting_speed = parting.zero_point = 1;
  EXPECT_TRUE(AnswerBook::fill(*given, parting));
  EXPECT_EQ(parting.parting_feed, 0.5);
  EXPECT_EQ(parting.origins.parting_feed, kTakenFromRecord);
}

}  // namespace
}  // namespace tx8conv
