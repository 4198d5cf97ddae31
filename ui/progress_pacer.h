// Paces the progress line of a run. A view that redraws the line for every file spends more
// time drawing than converting a folder of small programs, and no eye follows that pace.
//
// The line is drawn at most once per interval (50 ms). A file that comes sooner waits: the
// next file after the interval replaces it, and whatever waits is drawn before the run shows
// anything else and when the run ends. So the line always names a file of the run, the file
// that a message of the run is about stands there while the message is open, and the last
// file stands when the run is over. Free of any toolkit; the clock is given, so that a test
// can drive it.
#ifndef TX8CONV_UI_PROGRESS_PACER_H_
#define TX8CONV_UI_PROGRESS_PACER_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tx8conv {

class ProgressPacer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The shortest time between two drawings of the line.
  static constexpr std::chrono::milliseconds kInterval{50};

  explicit ProgressPacer(Clock clock = std::chrono::steady_clock::now);

  // The run has come to the file `path`. Returns true when the line is to show it now;
  // otherwise `path` waits in the place of any file that waited before it.
  bool next(std::string_view path);
  // The file that waits, to be drawn now; nothing when the line shows the latest file.
  std::optional<std::string> take_waiting();

 private:
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> last_drawn_;
  std::string waiting_;
  bool has_waiting_ = false;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_PROGRESS_PACER_H_
