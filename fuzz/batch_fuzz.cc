// Runs a folder of programs described by the input (engine/batch_scenario.h) once
// on the run's thread alone and once with workers that convert files ahead, and checks that
// both showed, asked, counted and wrote exactly the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/batch_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference =
      tx8conv::compare_batch_runs({reinterpret_cast<const char*>(data), size});
  if (!difference.empty()) {
    std::fprintf(stderr, "invariant broken: the run with workers differs at %s\n",
                 difference.c_str());
    std::abort();
  }
  return 0;
}
