/*
 * Checks the temporary name form: a table of file names against is_temporary_name, and one real
 * file created through create_beside in the system's temporary folder, which must lie beside the
 * final path and carry a temporary name before it is removed again.
 */
#include "base/temporary_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/native_path.h"

namespace tx8conv {
namespace {

TEST(TemporaryNameTest, OnlyTheProgramsOwnFormIsATemporaryName) {
  struct Case {
    std::string_view name;
    bool temporary;
  };
  // In the second name the stamp is "-456", a negative clock stamp, which is accepted; "123-456-7"
  // fails because everything after the first dash must be digits.
  const Case cases[] = {
      {".tx8conv-123-456.tmp", true},    {".tx8conv-123--456.tmp", true},
      {".tx8conv-123-456.TMP", false},   {".tx8conv-123.tmp", false},
      {".tx8conv--456.tmp", false},      {".tx8conv-12a-456.tmp", false},
      {"tx8conv-123-456.tmp", false},    {".tx8conv-123-456.tmp.CNC", false},
      {".tx8conv-123-456-7.tmp", false}, {"WELLE.CNC", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_temporary_name(c.name), c.temporary) << c.name;
}

TEST(TemporaryNameTest, CreatedNamesAreTemporaryNamesBesideTheFinalPath) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  std::FILE* file = nullptr;
  const std::string path =
      create_beside(from_path(folder / "WELLE.CN1"), [&](const std::string& p) {
        file = create_new_file(p);
        return file != nullptr;
      });
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(to_path(path).parent_path(), (folder / "WELLE.CN1").parent_path()) << path;
  EXPECT_TRUE(is_temporary_name(from_path(to_path(path).filename()))) << path;
  std::filesystem::remove(to_path(path));
}

}  // namespace
}  // namespace tx8conv
