// Converts arbitrary bytes as an NC program and checks what must hold for every input: the
// result is the plain definition's (engine/plain_conversion.h) in output, status, counts
// and state, every line feed of the output follows a carriage return, and a program
// without any letter that can begin a word comes out as its text-stream copy.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/convert.h"
#include "engine/memory_stream.h"
#include "engine/plain_conversion.h"

namespace tx8conv {
namespace {

// Answers from the input itself: fills the values, or abandons the file or the run.
class InputDrivenAnswers : public MissingParameterRequest {
 public:
  explicit InputDrivenAnswers(std::uint8_t seed) : seed_(seed) {}
  void request_missing_parameters(PartingParameters& p) override {
    switch (seed_++ % 4) {
      case 0:
        p.abort_file = true;
        return;
      case 1:
        p.abort_all = true;
        return;
      default:
        for (double* value :
             {&p.material_diameter, &p.part_length, &p.parting_tool_width, &p.parting_speed,
              &p.parting_feed, &p.part_diameter, &p.tube_inner_diameter, &p.chamfer, &p.zero_point})
          if (*value < 0) *value = seed_ * 1.5;
    }
  }

 private:
  std::uint8_t seed_;
};

// A small map, one of whose entries inserts a further call.
class SmallMap : public SubroutineLookup {
 public:
  std::optional<std::string_view> find_replacement(std::string_view digits) override {
    if (digits == "12") return "912";
    if (digits == "7") return "1A";
    if (digits == "99") return "A99";  // feeds itself: the line must be stopped
    return std::nullopt;
  }
};

// The input as a text stream reads it, written back as a text stream writes it.
std::string text_stream_copy(std::string_view input) {
  std::string copy;
  for (char c : input) {
    if (c == 26) break;
    if (c == '\r') continue;
    if (c == '\n') copy += '\r';
    copy += c;
  }
  return copy;
}

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace
}  // namespace tx8conv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tx8conv;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  InputDrivenAnswers answers(data[0]);
  SmallMap map;
  ConversionOptions options;
  options.remove_m40_m41 = data[0] & 1;
  options.responder = &answers;
  options.subroutines = &map;
  RunState run;
  FileStats stats;
  // Small reads, which cut lines into many chunks, or reads of a whole chunk.
  MemorySource source(input, data[0] & 0x80 ? std::size_t{1} << 16 : 1 + data[0] % 64);
  MemorySink sink;
  start_file(run, "fuzz.CNC", ".");
  const ConvertStatus status = convert_stream(source, sink, options, run, stats);

  InputDrivenAnswers same_answers(data[0]);
  ConversionOptions plain_options = options;
  plain_options.responder = &same_answers;
  RunState plain_run;
  start_file(plain_run, "fuzz.CNC", ".");
  const PlainConversion plain = convert_plainly(input, plain_options, plain_run);
  check(sink.text == plain.output, "the output differs from the plain definition's");
  check(status == plain.status, "the status differs from the plain definition's");
  check(same_stats(stats, plain.stats), "the counts differ from the plain definition's");
  check(run == plain_run, "the state differs from the plain definition's");

  const std::string& out = sink.text;
  for (std::size_t i = out.find('\n'); i != std::string::npos; i = out.find('\n', i + 1))
    check(i > 0 && out[i - 1] == '\r', "a line feed without a carriage return before it");
  const std::string copy = text_stream_copy(input);
  if (copy.find_first_of("AGLM") == std::string::npos) {
    check(status == ConvertStatus::kOk, "a program without words failed");
    check(out == copy, "a program without words changed");
  }
  return 0;
}
