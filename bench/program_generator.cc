/*
 * Produces NC program text that follows from a seed alone: every choice of a ProgramGenerator is
 * drawn from its own SeededRandom, so the same seed and calls yield the same bytes. program()
 * writes a fixed header of parameter words, then random groups of blocks until the requested size,
 * then M30; call_program() writes the same header followed by calls and moves.
 * subroutine_map_text() writes a map whose numbers are the ones the calls use.
 */
#include "bench/program_generator.h"

#include <array>
#include <string_view>

namespace tx8conv {
namespace {

// Block numbers count in tens and start again after N99990, as on the control.
constexpr long kBlockStep = 10;
constexpr long kLastBlockNumber = 99990;

constexpr std::array<std::string_view, 6> kComments = {
    "(SCHRUPPEN AUSSENKONTUR)", "(SCHLICHTEN AUSSENKONTUR)", "(GEWINDE M20X1.5)",
    "(EINSTECHEN NUT 3MM)",     "(BOHREN D12 TIEF 30)",      "(ABSTECHEN)",
};

// `scaled` / 10^`places` as an NC value: no trailing zeros, no bare point.
std::string decimal(long scaled, int places) {
  const bool negative = scaled < 0;
  // Negating in unsigned arithmetic gives the magnitude even for the most negative long.
  unsigned long magnitude =
      negative ? 0UL - static_cast<unsigned long>(scaled) : static_cast<unsigned long>(scaled);
  unsigned long unit = 1;
  for (int i = 0; i < places; ++i) unit *= 10;
  // Adding `unit` before printing keeps the fraction's leading zeros: decimal(-12050, 3) has
  // magnitude 12050, "1050" cut to "050", trimmed to "05", giving "-12.05"; with places 0 the
  // fraction is empty and only the whole part is written.
  std::string fraction = std::to_string(magnitude % unit + unit).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / unit);
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace

std::uint64_t SeededRandom::next() {
  // Each call advances `state` by a fixed odd step and returns it mixed by shifts and
  // multiplications, so the seed alone fixes the whole sequence.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

long SeededRandom::between(long low, long high) {
  // Both ends are included: between(1, 4) takes next() % 4, which is 0 to 3, and returns 1 to 4.
  const auto span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<long>(next() % span);
}

ProgramGenerator::ProgramGenerator(std::uint64_t seed, int map_entries)
    : random_{seed}, map_entries_(map_entries) {}

std::string ProgramGenerator::value(long low, long high, int places) {
  return decimal(random_.between(low, high), places);
}

void ProgramGenerator::block(std::string& out, const std::string& text) {
  // After N99990 the count starts again at N10; otherwise 99980 becomes 99990.
  block_number_ = block_number_ >= kLastBlockNumber ? kBlockStep : block_number_ + kBlockStep;
  out += "N" + std::to_string(block_number_) + " " + text + "\r\n";
}

void ProgramGenerator::start(std::string& out) {
  out += "%\r\n(PROGRAMM " + std::to_string(random_.between(1000, 9999)) + ")\r\n";
  // Every value of both cycles, present (0 or more), before the first G22.
  block(out, "L1/" + value(100, 1500, 1));
  block(out, "L2/" + value(50, 2000, 1));
  block(out, "L3/" + value(2, 6, 0));
  block(out, "L7/" + value(500, 3000, 0));
  block(out, "L8/" + value(20, 200, 3));
  block(out, "L9/" + value(50, 1000, 1));
  block(out, "L10/" + value(0, 500, 1));
  block(out, "L11/" + value(0, 20, 1));
  block(out, "G59 Z" + value(500, 3000, 1));
  block(out, "T0101");
  block(out, "M3 S" + value(800, 3000, 0));
}

void ProgramGenerator::moves(std::string& out) {
  block(out, "G0 X" + value(100, 1500, 1) + " Z" + value(10, 50, 1));
  // One rapid, then one to four feed or arc moves, each kind chosen with equal odds.
  for (long i = random_.between(1, 4); i > 0; --i) {
    switch (random_.between(0, 3)) {
      case 0:
        block(out,
              "G1 X" + value(100, 1500, 2) + " Z-" + value(0, 2000, 2) + " F" + value(50, 400, 3));
        break;
      case 1:
        block(out, "G1 Z-" + value(0, 2000, 2) + " F" + value(50, 400, 3));
        break;
      case 2:
        block(out, std::string(random_.between(0, 1) ? "G2" : "G3") + " X" + value(100, 1500, 2) +
                       " Z-" + value(0, 2000, 2) + " I" + value(0, 100, 1) + " K0 F" +
                       value(50, 200, 3));
        break;
      default:
        block(out, "G01 X" + value(100, 1500, 2) + " F" + value(50, 400, 3));
        break;
    }
  }
}

void ProgramGenerator::parameter_words(std::string& out) {
  for (long i = random_.between(1, 4); i > 0; --i) {
    const long word = random_.between(1, 12);
    // Words 1 to 9 are written with a leading zero one time in four, so both "L07/" and "L7/"
    // appear.
    const std::string name = word < 10 && random_.between(0, 3) == 0 ? "L0" + std::to_string(word)
                                                                     : "L" + std::to_string(word);
    block(out, name + "/" + value(1, 2000, 1));
  }
}

void ProgramGenerator::call(std::string& out) {
  const std::string word = "G7" + std::to_string(random_.between(1, 3));
  // One call in five has a blank after the A, as in "G72 A 15".
  const std::string blank = random_.between(0, 4) == 0 ? " " : "";
  block(out, word + " A" + blank + tx8_subroutine_number(random_.between(1, map_entries_)));
}

void ProgramGenerator::group(std::string& out) {
  // One subroutine call in about 20 lines, as in the shop's programs.
  const long roll = random_.between(0, 99);
  // roll is 0 to 99, so each branch's share is its width in percent, 11 for calls; comment lines
  // bypass block(), so they carry no block number and leave the count unchanged.
  if (roll < 37) {
    moves(out);
  } else if (roll < 45) {
    block(out, "G1 X" + value(100, 1500, 1) + " C" + value(2, 30, 1));
  } else if (roll < 51) {
    // An angle-only block arms the turn of the next block's angle.
    const std::string angle = value(5, 175, 0);
    block(out, "G1 A" + angle + " F" + value(50, 200, 3));
    block(out, "G1 X" + value(100, 1500, 1) + " A" + angle);
  } else if (roll < 54) {
    block(out, "G92 P" + value(1500, 4000, 0));
  } else if (roll < 58) {
    block(out, std::string(random_.between(0, 1) ? "M40" : "M41") + " S" + value(200, 3000, 0));
  } else if (roll < 66) {
    parameter_words(out);
  } else if (roll < 69) {
    block(out, "G59 Z" + value(500, 3000, 1));
  } else if (roll < 73) {
    // value(0, 3, 0) is "0" to "3", so the other choice is A8000 to A8003.
    block(out, random_.between(0, 1) ? "G22 A8300" : "G22 A800" + value(0, 3, 0));
  } else if (roll < 84) {
    call(out);
  } else if (roll < 92) {
    out += std::string(kComments[random_.between(0, static_cast<long>(kComments.size()) - 1)]) +
           "\r\n";
  } else if (roll < 97) {
    const std::string tool = std::to_string(random_.between(101, 112)).substr(1);  // "01".."12"
    block(out, "T" + tool + tool);
  } else {
    block(out, "M3 S" + value(500, 3000, 0) + " M8");
  }
}

std::string ProgramGenerator::program(std::size_t size) {
  std::string out;
  out.reserve(size + 256);
  start(out);
  while (out.size() < size) group(out);
  block(out, "M30");
  return out;
}

std::string ProgramGenerator::call_program(long calls) {
  std::string out;
  start(out);
  for (long i = 0; i < calls; ++i) {
    call(out);
    block(out, "G1 X" + value(100, 1500, 2) + " Z-" + value(0, 2000, 2));
  }
  block(out, "M30");
  return out;
}

// The entry number is the call number, so [TX8] lists 1 to `entries` and every call drawn from 1
// to map_entries_ finds its entry.
std::string tx8_subroutine_number(int entry) { return std::to_string(entry); }

std::string subroutine_map_text(int entries) {
  std::string text = "[Subroutines]\r\nanz=" + std::to_string(entries) + "\r\n[TX8]\r\n";
  for (int i = 1; i <= entries; ++i)
    text += "sub" + std::to_string(i) + "=" + tx8_subroutine_number(i) + "\r\n";
  text += "[TX8D]\r\n";
  // Replacements of digits only: an 'A' in one would be taken as a further call.
  for (int i = 1; i <= entries; ++i)
    text += "sub" + std::to_string(i) + "=" + std::to_string(90000 + i) + "\r\n";
  return text;
}

}  // namespace tx8conv
