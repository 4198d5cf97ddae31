// HILFE.TXT, shipped beside the programs, holds every help topic of the dialog as the
// popups show it, in Windows-1252 with CR LF line ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "settings/cp1252.h"
#include "ui/help_map.h"

namespace tx8conv {
namespace {

// `text` with every run of blanks and line ends made one blank, so that wrapping is ignored.
std::string collapse_blanks(std::string_view text) {
  std::string collapsed;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\r' || c == '\n';
    if (!blank)
      collapsed += c;
    else if (!collapsed.empty() && collapsed.back() != ' ')
      collapsed += ' ';
  }
  return collapsed;
}

std::string help_file_beside_this_program() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path);
  folder.resize(folder.find_last_of('\\') + 1);
  std::ifstream in(folder + "HILFE.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(HelpTextTest, HoldsEveryTopicInWindows1252WithCrLf) {
  const std::string bytes = help_file_beside_this_program();
  ASSERT_FALSE(bytes.empty());
  for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
    ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line feed without carriage return at " << i;
  const std::string text = collapse_blanks(cp1252_to_utf8(bytes));

  std::set<std::uint32_t> contexts;
  for (const HelpContextEntry& entry : kHelpContextMap)
    if (entry.context != 0) contexts.insert(entry.context);
  for (std::uint32_t context : contexts) {
    SCOPED_TRACE(context);
    const std::string_view topic = help_topic(context);
    const std::size_t title_end = topic.find("\n\n");
    ASSERT_NE(title_end, std::string_view::npos);
    EXPECT_NE(text.find(collapse_blanks(topic.substr(0, title_end))), std::string::npos);
    EXPECT_NE(text.find(collapse_blanks(topic.substr(title_end + 2))), std::string::npos);
  }
}

}  // namespace
}  // namespace tx8conv
