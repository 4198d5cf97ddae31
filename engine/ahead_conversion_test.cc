/*
 * Checks can_convert_ahead against a table of source, target and map paths under a temporary
 * folder that holds src, dst and dst-link, a directory link to dst.
 */
#include "engine/ahead_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

TEST(CanConvertAheadTest, Table) {
  TempFolder folder;
  fs::create_directories(folder.path() / "src");
  fs::create_directories(folder.path() / "dst");
  std::error_code error;
  fs::create_directory_symlink(folder.path() / "dst", folder.path() / "dst-link", error);
  // When the link cannot be made, create_directory_symlink reports into error instead of throwing,
  // and the cases that need it are skipped rather than failed.
  const bool links = !error;
  struct Case {
    std::string_view source, target, map;
    bool expected;
    bool needs_links = false;
  };
  // dst-link as the source is dst itself, and a map under dst-link lies in dst, so both of those
  // cases refuse converting ahead.
  const Case cases[] = {
      {"src", "dst", "", true},
      {"src", "dst", "Varsik.INI", true},
      {"src", "dst", "src/Varsik.INI", true},
      {"src", "dst", "missing/Varsik.INI", true},
      {"src", "src", "", false},
      {"src", "dst", "dst/Varsik.INI", false},  // an output could replace the map
      {"src", "dst", "dst/missing.INI", false},
      {"dst-link", "dst", "", false, true},
      {"src", "dst", "dst-link/Varsik.INI", false, true},
  };
  for (const Case& c : cases) {
    if (c.needs_links && !links) continue;
    // An empty map path is passed on as empty, which can_convert_ahead takes as no map at all.
    EXPECT_EQ(can_convert_ahead(folder / c.source, folder / c.target,
                                c.map.empty() ? "" : folder / c.map),
              c.expected)
        << c.source << " " << c.target << " " << c.map;
  }
}

}  // namespace
}  // namespace tx8conv
