// Context help for the controls of the main dialog: which help topic belongs to which
// control, and the topics themselves (German, UTF-8).
//
// The map is a table of (control id, help context) pairs ended by a pair of zeros. A
// control without an entry (the push buttons OK and "Abbruch", the map file controls and
// the static texts without an id) has no help: asking for it shows nothing.
#ifndef TX8CONV_UI_HELP_MAP_H_
#define TX8CONV_UI_HELP_MAP_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace tx8conv {

struct HelpContextEntry {
  std::uint32_t control_id;
  std::uint32_t context;
};

// The map, ended by {0, 0}.
extern const std::array<HelpContextEntry, 12> kHelpContextMap;

// The help context of control `control_id`, or 0 when the control has none.
std::uint32_t help_context(int control_id);

// The text of help topic `context`; empty for a context without a topic.
std::string_view help_topic(std::uint32_t context);

}  // namespace tx8conv

#endif  // TX8CONV_UI_HELP_MAP_H_
