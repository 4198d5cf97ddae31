// The line conversion at the heart of every run: scan_line on typical lines of each rule
// family and on lines without any table word, and convert_stream on a program in memory.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/program_generator.h"
#include "engine/chunk_index.h"
#include "engine/convert.h"
#include "engine/memory_stream.h"
#include "engine/number.h"
#include "engine/scanner.h"

namespace tx8conv {
namespace {

// Fills every missing value with 1, as a user would who answers the question.
class AnswerOnes : public MissingParameterRequest {
 public:
  // Only values below zero count as missing and become 1; the class keeps no state, so the same
  // answers come back however often it is asked.
  void request_missing_parameters(PartingParameters& p) override {
    for (double* value :
         {&p.material_diameter, &p.part_length, &p.parting_tool_width, &p.parting_speed,
          &p.parting_feed, &p.part_diameter, &p.tube_inner_diameter, &p.chamfer, &p.zero_point})
      if (*value < 0) *value = 1;
  }
};

// Knows the single call number "12" and gives "912" for it; every other number is a miss, and
// subroutine_call below uses A12 so that a hit is timed.
class TwoEntryMap : public SubroutineLookup {
 public:
  std::optional<std::string_view> find_replacement(std::string_view digits) override {
    if (digits == "12") return "912";
    return std::nullopt;
  }
};

// Each iteration copies `line` into `working` before scanning, so every round starts from the same
// text whatever scan_line does to it; the copy is timed with the scan.
void scan(benchmark::State& state, const std::string& line) {
  RunState run;
  AnswerOnes answers;
  TwoEntryMap map;
  // run, the map and the answers outlive the loop, so whatever RunState gathers carries over from
  // one scan into the next.
  LineContext context{run, true, &map, &answers};
  std::string working;
  for (auto _ : state) {
    working = line;
    scan_line(working, context);
    benchmark::DoNotOptimize(working.data());
  }
  // Throughput counts the bytes of the input line, whatever length the scanned text ends with.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

BENCHMARK_CAPTURE(scan, no_word, std::string("N1230 X45.125 Z-120.5 F0.15 S1200 T0101\n"));
BENCHMARK_CAPTURE(scan, comment, std::string("N1240 (SCHLICHTEN AUSSENKONTUR BIS Z-120)\n"));
BENCHMARK_CAPTURE(scan, linear_move, std::string("N1250 G1 X45.125 Z-120.5 C0.5 F0.15\n"));
BENCHMARK_CAPTURE(scan, angle, std::string("N1260 G1 A30 F0.1\n"));
BENCHMARK_CAPTURE(scan, p_to_s, std::string("N1270 G92 P2500\n"));
BENCHMARK_CAPTURE(scan, spindle_range, std::string("N1280 M41 S800 M3\n"));
BENCHMARK_CAPTURE(scan, parameter_word, std::string("N1290 L7/1500\n"));
BENCHMARK_CAPTURE(scan, cycle, std::string("N1300 G22 A8300\n"));
BENCHMARK_CAPTURE(scan, subroutine_call, std::string("N1310 G71 A12\n"));
// One 258-byte word of X's with no blank, followed by the line end.
BENCHMARK_CAPTURE(scan, long_line, std::string(258, 'X') + "\n");

// A program of about 4 MB with a realistic mix of blocks and CR LF line ends.
std::string sample_program() {
  // The fixed seed makes every run convert the same program, so timings of different builds
  // compare.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> value(0, 999);
  std::string program;
  // Blocks are numbered N10, N20, ...; the size is checked before each block, so the program ends
  // just past 4,000,000 bytes.
  for (int block = 10; program.size() < 4'000'000; block += 10) {
    const int k = kind(random);
    const std::string n = "N" + std::to_string(block);
    const std::string v = std::to_string(value(random));
    // k is 0 to 99, so each branch's share is its width in percent: 40 feed moves, 20 rapids, 10
    // arcs, 5 chamfers, 5 comments, 4 spindle ranges, 2 each of G92, angle, G71 call and L7, and 8
    // tool changes.
    if (k < 40)
      program += n + " G1 X" + v + ".25 Z-" + v + ".5 F0.15";
    else if (k < 60)
      program += n + " G0 X" + v + " Z2";
    else if (k < 70)
      program += n + " G2 X" + v + ".5 Z-" + v + " I5 K0";
    else if (k < 75)
      program += n + " G1 X" + v + " C0.5";
    else if (k < 80)
      program += n + " (SCHRUPPEN KONTUR " + v + ")";
    else if (k < 84)
      program += n + " M41 S" + v + " M3";
    else if (k < 86)
      program += n + " G92 P" + v;
    else if (k < 88)
      program += n + " G1 A" + std::to_string(value(random) % 90);
    else if (k < 90)
      program += n + " G71 A" + v;
    else if (k < 92)
      program += n + " L7/" + v;
    else
      program += n + " T0" + std::to_string(1 + value(random) % 9) + "01";
    program += "\r\n";
  }
  return program;
}

void convert_in_memory(benchmark::State& state) {
  const std::string program = sample_program();
  AnswerOnes answers;
  TwoEntryMap map;
  ConversionOptions options;
  options.responder = &answers;
  options.subroutines = &map;
  for (auto _ : state) {
    // RunState and FileStats are made anew in each iteration, unlike in scan above, so every
    // conversion starts from the same state.
    RunState run;
    FileStats stats;
    MemorySource in(program);
    MemorySink out;
    // Reserves a tenth more than the input, so the sink's string need not grow while the output
    // stays within that.
    out.text.reserve(program.size() * 11 / 10);
    convert_stream(in, out, options, run, stats);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(convert_in_memory)->Unit(benchmark::kMillisecond);

// The index of one 64 KiB chunk of the whole-process benchmark's program, by each way of
// classifying bytes that the processor has.
void index_one_chunk(benchmark::State& state, ByteClassifier classifier) {
  if (!can_classify(classifier)) {
    state.SkipWithError("the processor lacks this classifier");
    return;
  }
  // program() returns at least the size asked for, so resize cuts it to exactly 64 KiB; the
  // kChunkPadding zero bytes then follow the view in memory without being part of `text`.
  std::string chunk = ProgramGenerator(1, 1000).program(64 * 1024);
  chunk.resize(64 * 1024);
  chunk.append(kChunkPadding, '\0');
  const std::string_view text(chunk.data(), 64 * 1024);
  ChunkIndex index;
  for (auto _ : state) {
    index_chunk(text, true, classifier, index);
    benchmark::DoNotOptimize(index.blocks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(index_one_chunk, portable, ByteClassifier::kPortable);
BENCHMARK_CAPTURE(index_one_chunk, sse2, ByteClassifier::kSse2);
BENCHMARK_CAPTURE(index_one_chunk, avx2, ByteClassifier::kAvx2);
BENCHMARK_CAPTURE(index_one_chunk, avx512, ByteClassifier::kAvx512);

// Numbers as the cut-off cycle writes them: up to three decimals.
void write_g_typical(benchmark::State& state) {
  // Each value is an integer below 100000 divided by 10 zero to three times; with no division 0.5
  // is added, so 12345 becomes 12345.5, and with two divisions 12345 becomes 123.45.
  std::mt19937 random(7);
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i) {
    const int places = static_cast<int>(random() % 4);
    double v = static_cast<double>(random() % 100000);
    for (int p = 0; p < places; ++p) v /= 10;
    values.push_back(v + 0.5 * (places == 0));
  }
  char buffer[kFormatGBufferSize];
  for (auto _ : state) {
    std::size_t total = 0;
    for (double v : values) total += write_g(v, buffer);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(write_g_typical);

}  // namespace
}  // namespace tx8conv

BENCHMARK_MAIN();
