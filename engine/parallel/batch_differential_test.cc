// The batch run with workers that convert files ahead must show, ask, count and write
// exactly what the run on its own thread does: over the fuzz target's seed corpus and over
// generated folders of lathe programs with armed angles at file ends, cycles that ask,
// answers that abandon a file or end the run, a map that changes between files, inputs that
// share an output name, a limit of open files, an interrupt, opens, reads and writes that
// fail, and a prefix and a suffix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/batch_scenario.h"
#include "engine/program_vocabulary.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

TEST(BatchDifferentialTest, SeedCorpus) {
  const fs::path corpus = TX8CONV_BATCH_CORPUS;
  std::size_t seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(compare_batch_runs(bytes), "") << entry.path().filename();
    ++seeds;
  }
  EXPECT_GT(seeds, 0u) << "no seeds in " << corpus;
}

// A scenario (see batch_scenario.h) of up to eight programs built from blocks of the tables'
// vocabulary.
std::string generated_scenario(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  static const std::vector<std::string> kWords = program_vocabulary();
  // A block of one to four fragments of the tables' vocabulary.
  const auto block = [&] {
    std::string text;
    for (std::size_t n = 1 + pick(4); n > 0; --n) text += kWords[pick(kWords.size())];
    return text;
  };
  std::string bytes;
  bytes += static_cast<char>(random());
  bytes += static_cast<char>(random());
  // As many programs as the first byte asks for, so that the bytes after them are read as
  // collisions, faults, prefix and suffix, not as the text of programs left over.
  const int programs = 1 + (bytes[0] & 7);
  const std::string map =
      "[Subroutines]\r\nanz=3\r\n[TX8]\r\nsub1=5\r\nsub2=7\r\nsub3=99\r\n"
      "[TX8D]\r\nsub1=6\r\nsub2=1A\r\nsub3=A99\r\n";
  bytes += map + '\xff';
  bytes += map.substr(0, map.find("sub1=6")) + "sub1=8\r\n" + '\xff';
  for (std::size_t i = pick(7); i > 0; --i) bytes += static_cast<char>(pick(6));
  bytes += '\xff';
  for (int program = 0; program < programs; ++program) {
    if (pick(12) == 0) {
      bytes += "/\xff";
      continue;
    }
    for (std::size_t line = pick(24); line > 0; --line)
      bytes += block() + (pick(4) ? "\r\n" : "\n");
    if (pick(3) == 0) bytes += "G1 A20";  // arms an angle at the very end, without a line feed
    bytes += '\xff';
  }
  if (pick(2) == 0) {  // collisions, a limit of open files, an interrupt and faults
    bytes += static_cast<char>(pick(3) == 0 ? random() : 0);
    bytes += static_cast<char>(pick(3) == 0 ? 1 + pick(4) : 0);
    bytes += static_cast<char>(pick(4) == 0 ? 1 + pick(8) : 0);
    std::size_t faults = pick(4);
    for (std::size_t fault = faults; fault > 0; --fault) {
      bytes += static_cast<char>(pick(4));
      bytes += static_cast<char>(pick(8));
      bytes += '\0';
      bytes += static_cast<char>(pick(120));
    }
    if (pick(2) == 0) {  // a prefix and a suffix, after all fault groups
      // The rest are reads that fail after 64 KiB, which no program here reaches.
      for (; faults < 32; ++faults) bytes += std::string("\x03\x00\xff\xff", 4);
      static const char* const kEnds[] = {"", "%", "%\n", "O1234\nN5 G90\n", "M30\n", "\r\n\x1a\n"};
      bytes += std::string(kEnds[pick(std::size(kEnds))]) + '\xff' + kEnds[pick(std::size(kEnds))];
    }
  }
  return bytes;
}

TEST(BatchDifferentialTest, GeneratedFolders) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 150; ++round) {
    const std::string bytes = generated_scenario(random);
    ASSERT_EQ(compare_batch_runs(bytes), "") << "round " << round;
  }
}

}  // namespace
}  // namespace tx8conv
