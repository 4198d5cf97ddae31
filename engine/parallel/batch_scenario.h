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
#ifndef TX8CONV_ENGINE_PARALLEL_BATCH_SCENARIO_H_
#define TX8CONV_ENGINE_PARALLEL_BATCH_SCENARIO_H_

#include <string>
#include <string_view>

namespace tx8conv {

// Runs the scenario `bytes` both ways in a fresh temporary folder. Returns an empty text
// when both runs showed, asked, counted and wrote the same, else the first difference.
std::string compare_batch_runs(std::string_view bytes);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_PARALLEL_BATCH_SCENARIO_H_
