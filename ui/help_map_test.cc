/*
 * Checks the help lookup against literal control ids, so a renumbered constant in the layout
 * header shows up as a failure. It also checks that every context of the map has a topic of its
 * own.
 */
#include "ui/help_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tx8conv {
namespace {

TEST(HelpMapTest, EveryControlFindsItsTopicOrNone) {
  struct Row {
    int control_id;
    std::uint32_t context;  // 0: no help
  };
  // The last seven rows are ids without an entry, 0 and -1 included.
  const Row rows[] = {
      {132, 1000}, {131, 1001}, {130, 1002}, {129, 1003}, {128, 1004}, {127, 1005},
      {126, 1006}, {120, 1007}, {123, 1008}, {125, 1009}, {124, 1009}, {1, 0},
      {2, 0},      {121, 0},    {122, 0},    {133, 0},    {-1, 0},     {0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("control " + std::to_string(row.control_id));
    EXPECT_EQ(help_context(row.control_id), row.context);
  }
  EXPECT_EQ(kHelpContextMap.back().control_id, 0u);
  EXPECT_EQ(kHelpContextMap.back().context, 0u);
}

TEST(HelpMapTest, ContextsOfTheMapHaveTopicsOfTheirOwn) {
  std::set<std::string_view> topics;
  for (std::uint32_t context = 1000; context <= 1009; ++context) {
    SCOPED_TRACE(context);
    EXPECT_FALSE(help_topic(context).empty());
    topics.insert(help_topic(context));
  }
  // 1001 and 1004 explain the two "Ändern" buttons, each with its own field.
  EXPECT_EQ(topics.size(), 10u);
  // Context 0, given for controls without help, and 1010, just past the map's range, have no
  // topic.
  EXPECT_TRUE(help_topic(0).empty());
  EXPECT_TRUE(help_topic(1010).empty());
}

}  // namespace
}  // namespace tx8conv
