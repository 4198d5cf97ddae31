/*
 * Draws a file at once when nothing was drawn yet or the interval has passed; otherwise its path
 * waits. Handing out the waiting path counts as a drawing and restarts the interval.
 */
#include "ui/progress_pacer.h"

namespace tx8conv {

ProgressPacer::ProgressPacer(Clock clock) : clock_(std::move(clock)) {}

bool ProgressPacer::next(std::string_view path) {
  const auto now = clock_();
  if (!last_drawn_ || now - *last_drawn_ >= kInterval) {
    last_drawn_ = now;
    has_waiting_ = false;
    return true;
  }
  waiting_.assign(path);  // keeps its buffer from file to file
  has_waiting_ = true;
  return false;
}

std::optional<std::string> ProgressPacer::take_waiting() {
  if (!has_waiting_) return std::nullopt;
  has_waiting_ = false;
  last_drawn_ = clock_();
  return waiting_;
}

}  // namespace tx8conv
