#include "ui/progress_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tx8conv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// One step of a run: at `at` ms, a file comes (non-empty `file`) or what waits is taken.
struct Step {
  int at;
  std::string file;   // empty: take_waiting()
  std::string drawn;  // what the line shows after the step; empty: unchanged
};

// Drives a pacer with a clock that stands at each step's time and returns what each step
// drew, in the form of Step::drawn.
std::vector<std::string> run(const std::vector<Step>& steps) {
  steady_clock::time_point now;
  ProgressPacer pacer([&now] { return now; });
  std::vector<std::string> drawn;
  for (const Step& step : steps) {
    now = steady_clock::time_point(milliseconds(step.at));
    if (!step.file.empty()) {
      drawn.push_back(pacer.next(step.file) ? step.file : "");
    } else {
      drawn.push_back(pacer.take_waiting().value_or(""));
    }
  }
  return drawn;
}

std::vector<std::string> expected(const std::vector<Step>& steps) {
  std::vector<std::string> drawn;
  for (const Step& step : steps) drawn.push_back(step.drawn);
  return drawn;
}

TEST(ProgressPacerTest, DrawsAtMostEveryIntervalAndKeepsTheLatestFileWaiting) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"the first file at once, the next ones when the interval has passed",
       {{0, "A", "A"}, {10, "B", ""}, {49, "C", ""}, {50, "D", "D"}, {120, "E", "E"}}},
      {"a message takes the latest file that waited, and only once",
       {{0, "A", "A"}, {10, "B", ""}, {20, "C", ""}, {30, "", "C"}, {31, "", ""}}},
      {"taking counts as drawing for the pace",
       {{0, "A", "A"}, {10, "B", ""}, {40, "", "B"}, {80, "C", ""}, {90, "D", "D"}}},
      {"nothing waits after a file drawn at once", {{0, "A", "A"}, {100, "B", "B"}, {101, "", ""}}},
      {"nothing waits before the first file", {{0, "", ""}, {1, "A", "A"}}},
      {"the end of a run takes the last file", {{0, "A", "A"}, {1, "B", ""}, {2, "", "B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.steps), expected(c.steps));
  }
}

}  // namespace
}  // namespace tx8conv
