/*
 * Tests matches_mask on a table of name and mask pairs, and find_matching_entries on a temporary
 * folder. The table covers stars matching empty runs, the ".*" rule, '?' as exactly one character
 * even for multibyte UTF-8, and case folding beyond A to Z. The folder test creates files and a
 * subfolder, then checks sorting, the skipping of temporary names and a missing folder. Its
 * expected lists differ on Windows, where names differing only in case are one file.
 */
#include "engine/folder_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/native_path.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

TEST(MatchesMaskTest, Table) {
  struct Case {
    std::string_view name;
    std::string_view mask;
    bool matches;
  };
  // For example, ".CNC" matches "*.CNC" because the star takes nothing, and "PART" matches "*.*"
  // only through the ".*" rule.
  const Case cases[] = {
      {"PART.CNC", "*.CNC", true},
      {"part.cnc", "*.CNC", true},
      {"PART.CNCX", "*.CNC", false},
      {"PART.CN", "*.CNC", false},
      {".CNC", "*.CNC", true},
      {"PART.CNC", "*.*", true},
      {"PART", "*.*", true},
      {"A.B.C", "*.*", true},
      {"PART", "PART.*", true},
      {"PART.X", "PART.*", true},
      {"PARTX", "PART.*", false},
      {"PART.CNC", "*", true},
      {"PART.CNC", "PART.CNC", true},
      {"PART.CNC", "part.cnc", true},
      {"PART1.CNC", "PART?.CNC", true},
      {"PART.CNC", "PART?.CNC", false},
      {"PART12.CNC", "PART?.CNC", false},
      {"PART.CNC", "", false},
      {"", "*", true},
      {"aXbXc", "a*b*c", true},
      {"aXbXcX", "a*b*c", false},
      {"P\xe4RT", "P\xe4*", true},
      {"P\xe4RT", "P\xc4*", false},
      {"abc", "***", true},
      // An umlaut is one character, and letter case is ignored beyond A to Z too.
      {"\xc3\x84NDERUNG.CNC", "?NDERUNG.CNC", true},
      {"\xc3\x84NDERUNG.CNC", "??NDERUNG.CNC", false},
      {"\xc3\x84NDERUNG.CNC", "\xc3\xa4*.CNC", true},
      {"\xc3\xa4nderung.cnc", "\xc3\x84NDERUNG.CNC", true},
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true},
      {"\xc5\x93uvre", "\xc5\x92*", true},
      {"\xc5\xa1", "\xc5\xa0", true},
      {"\xc3\xbf", "\xc5\xb8", true},
      {"\xc3\x9f", "SS", false},
      {"\xc3\xb7", "\xc3\x97", false},
      {"\xe2\x82\xac"
       "1.CNC",
       "?1.CNC", true},
      {"\xf0\x9f\x94\xa7.CNC", "?.CNC", true},
  };
  for (const Case& c : cases) {
    // Names the failing pair, since a bare table failure shows only true against false.
    SCOPED_TRACE(testing::Message() << "'" << c.name << "' with '" << c.mask << "'");
    EXPECT_EQ(matches_mask(c.name, c.mask), c.matches);
  }
}

TEST(FindMatchingEntriesTest, SortedFilesAndFolders) {
  TempFolder temp;
  const fs::path& dir = temp.path();
  // A folder named like a match, expected among the entries just like the files.
  fs::create_directories(dir / "SUB.CNC");
#ifdef _WIN32
  // Names are UTF-8 here, and names that differ only in letter case name one file.
  const std::vector<std::string> names = {
      "b.cnc", "A.CNC", "C.TXT", "ä.CNC", ".tx8conv-12-345.CNC", ".tx8conv-12-345.tmp"};
  // The dot-named ".CNC" file is listed under "*.CNC", while the ".tmp" one is never found.
  const std::vector<std::string> found = {".tx8conv-12-345.CNC", "A.CNC", "SUB.CNC", "b.cnc",
                                          "ä.CNC"};
#else
  const std::vector<std::string> names = {
      "b.cnc", "A.CNC", "a.CNC", "C.TXT", "\xe4.CNC", ".tx8conv-12-345.CNC", ".tx8conv-12-345.tmp"};
  const std::vector<std::string> found = {
      ".tx8conv-12-345.CNC", "A.CNC", "SUB.CNC", "a.CNC", "b.cnc", "\xe4.CNC"};
#endif
  // Each temporary stream writes one byte and closes at the end of its statement.
  for (const std::string& name : names) std::ofstream(dir / to_path(name)) << "x";
  // The program's own temporary files are never found, whatever the mask.
  EXPECT_EQ(*find_matching_entries(from_path(dir), "*.tmp"), std::vector<std::string>());
  const auto entries = find_matching_entries(from_path(dir), "*.CNC");
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(*entries, found);
  // A folder that does not exist cannot be read.
  EXPECT_FALSE(find_matching_entries((dir / "missing").string(), "*").has_value());
}

}  // namespace
}  // namespace tx8conv
