// Reproducible TX8 programs for the whole-process benchmark (bench/compare.sh): realistic
// blocks of every kind that the conversion rewrites, with CR LF line ends, from a seed.
//
// The same seed gives the same bytes with every compiler and standard library: the numbers
// come from a fixed generator (SplitMix64), not from <random>'s distributions, whose
// results differ between libraries. A program sets every parting-off value before its
// first G22 and only ever sets present values, so converting it never asks a question;
// every subroutine call names an entry of the map that subroutine_map_text makes for the
// same number of entries, so every call is rewritten.
#ifndef TX8CONV_BENCH_PROGRAM_GENERATOR_H_
#define TX8CONV_BENCH_PROGRAM_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tx8conv {

// SplitMix64: small, fast and identical on every platform.
struct SeededRandom {
  std::uint64_t state = 0;

  // The next 64 random bits.
  std::uint64_t next();
  // A number from `low` to `high`, both included (the tiny modulo bias does not matter here).
  long between(long low, long high);
};

// Writes programs block by block; block numbers run on from one program to the next.
class ProgramGenerator {
 public:
  // `map_entries` (at least 1) is the size of the map that the calls are drawn from.
  ProgramGenerator(std::uint64_t seed, int map_entries);

  // A whole program of at least `size` bytes, ending just after it passed that size.
  std::string program(std::size_t size);
  // A program of `calls` subroutine call blocks, each followed by a short move.
  std::string call_program(long calls);

 private:
  // Appends "N<number> `text`" and CR LF.
  void block(std::string& out, const std::string& text);
  // The opening blocks: a title, a tool, every parting-off value and the zero point.
  void start(std::string& out);
  // One group of blocks of a randomly chosen kind.
  void group(std::string& out);
  void moves(std::string& out);
  void parameter_words(std::string& out);
  void call(std::string& out);
  // A value with up to `places` decimals, between `low` and `high` in those units.
  std::string value(long low, long high, int places);

  SeededRandom random_;
  int map_entries_;
  long block_number_ = 0;
};

// The TX8 subroutine number of map entry `entry` (1-based).
std::string tx8_subroutine_number(int entry);

// The subroutine map file ("Varsik.INI") with `entries` entries, in CR LF lines.
std::string subroutine_map_text(int entries);

}  // namespace tx8conv

#endif  // TX8CONV_BENCH_PROGRAM_GENERATOR_H_
