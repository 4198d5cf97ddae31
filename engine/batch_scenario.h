// A batch run described by a string of bytes, run once on the run's thread alone and once
// with workers that convert files ahead, for the differential tests and the fuzz target:
// everything the user sees and gets must be the same.
//
// The bytes: a first byte that sets the number of programs (1 + its low three bits), the
// M40/M41 switch (bit 3), two or three workers (bit 4), a dry run (bit 5), whether the map
// changes during the run (bit 6) and whether it does so while the first question is open
// (bit 7); a second byte that else picks the file before which it changes; then sections separated
// by the byte 0xFF: the map file, the map file that replaces it, the answers, and the programs. A
// program that is exactly "/" is a folder of that name, which cannot be converted. Each answer byte
// serves one request for missing values (0 abandons the file, 1 ends the run, any other fills every
// missing value) or one error question (an odd byte answers Yes); when they run out, files are
// abandoned and questions answered No.
//
// The bytes after the programs' sections, when there are any, bring collisions and faults:
// a byte whose bit i (from 1) renames program i to "P<i-1>.C<i>", so that its output name
// is that of program i-1; a byte that, when not 0, limits the files open at once to its
// value modulo 5 (the run's input and output count, so 2 lets the run convert a file alone);
// a byte that, when not 0, interrupts the run as file (value - 1) modulo the number of
// programs starts; then up to 32 groups of four bytes, each a fault of one file: its kind
// (modulo 4: opening the input fails, creating the output fails, writing fails after the
// offset, reading fails after the offset), the program (modulo their number) and a two-byte
// offset. Only the first fault of a kind and program counts, so 32 groups can hold every
// fault. After all 32 groups come the run's prefix, up to the next byte 0xFF, and its
// suffix, to the end; a scenario that ends sooner writes neither.
#ifndef TX8CONV_ENGINE_BATCH_SCENARIO_H_
#define TX8CONV_ENGINE_BATCH_SCENARIO_H_

#include <string>
#include <string_view>

namespace tx8conv {

// Runs the scenario `bytes` both ways in a fresh temporary folder. Returns an empty text
// when both runs showed, asked, counted and wrote the same, else the first difference.
std::string compare_batch_runs(std::string_view bytes);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_BATCH_SCENARIO_H_
