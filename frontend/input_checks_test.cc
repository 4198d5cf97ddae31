/*
 * Checks the input checks against tables of cases. In each table, a row pairs an input with the
 * expected outcome, and a loop checks every row, printing the input when it fails. The folder test
 * works inside a temporary folder that holds one plain file, so existence and creation are tried
 * against a real folder, a file and an absent name.
 */
#include "frontend/input_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

TEST(InputChecksTest, Masks) {
  // Wildcards, a space and the empty mask pass; a drive colon, either slash, a quote and any of <
  // > | fail.
  const std::pair<std::string_view, bool> cases[] = {
      {"*.CNC", true},    {"", true},      {"P?RT.*", true}, {"a b.c", true},
      {"C:*.CNC", false}, {"x\\y", false}, {"x/y", false},   {"\"", false},
      {"<", false},       {">", false},    {"|", false},
  };
  for (const auto& [mask, valid] : cases) EXPECT_EQ(is_valid_mask(mask), valid) << mask;
}

TEST(InputChecksTest, Extensions) {
  // The last two rows hold three and four non-ASCII letters, which are six and eight UTF-8 bytes;
  // the limit counts characters, so the three-letter one passes.
  const std::pair<std::string_view, bool> cases[] = {
      {"T8D", true},
      {"A.B", true},
      {"C", true},
      {"a b", true},
      {"CNCX", false},
      {"", false},
      {"C?", false},
      {"*", false},
      {"A:", false},
      {"1234567", false},
      {"/", false},
      {"\\", false},
      {"\"", false},
      {"<>|", false},
      {"\u00c4\u00d6\u00dc", true},
      {"\u00c4\u00d6\u00dcX", false},
  };
  for (const auto& [extension, valid] : cases)
    EXPECT_EQ(extension_problem(extension).empty(), valid) << extension;
}

// The message names what is wrong: a forbidden character, whatever the length, or else the
// length, counted in characters.
TEST(InputChecksTest, ExtensionProblemNamesTheCharactersOrTheLength) {
  // "C?XX" is both too long and holds a '?'; the character message wins because that check comes
  // first.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"T8D", ""},
      {"\u00c4\u00d6\u00dc", ""},
      {"CNCX", kExtensionLengthMessage},
      {"", kExtensionLengthMessage},
      {"1234567", kExtensionLengthMessage},
      {"\u00c4\u00d6\u00dcX", kExtensionLengthMessage},
      {"C?", kInvalidExtensionMessage},
      {"<>|", kInvalidExtensionMessage},
      {"C?XX", kInvalidExtensionMessage},
  };
  for (const auto& [extension, problem] : cases)
    EXPECT_EQ(extension_problem(extension), problem) << extension;
}

TEST(InputChecksTest, FoldersAreFoundAndCreatedOnlyWhereTheyCanBe) {
  TempFolder temp;
  const fs::path& dir = temp.path();
  // A plain file named "file" shows that a name taken by something other than a folder neither
  // counts as a folder nor can be created.
  std::ofstream(dir / "file") << "x";

  EXPECT_TRUE(folder_exists(dir.string()));
  // A trailing separator still names the same folder.
  EXPECT_TRUE(folder_exists(dir.string() + "/"));
  EXPECT_FALSE(folder_exists(""));
  EXPECT_FALSE(folder_exists((dir / "file").string()));
  EXPECT_FALSE(folder_exists((dir / "new").string()));

  EXPECT_TRUE(create_folder((dir / "new").string()));
  EXPECT_TRUE(folder_exists((dir / "new").string()));
  EXPECT_FALSE(create_folder((dir / "new").string()));            // taken by a folder
  EXPECT_FALSE(create_folder((dir / "file").string()));           // taken by a file
  EXPECT_FALSE(create_folder((dir / "missing/child").string()));  // no parent
  EXPECT_FALSE(create_folder(""));
}

}  // namespace
}  // namespace tx8conv
