#include "base/native_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

class NativePathTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    folder_ =
        from_path(fs::temp_directory_path() / ("tx8conv-native-path-" + std::to_string(entropy())));
    ASSERT_TRUE(fs::create_directory(to_path(folder_)));
  }
  void TearDown() override { fs::remove_all(to_path(folder_)); }

  std::string at(std::string_view name) const { return folder_ + "/" + std::string(name); }

  std::string folder_;
};

// Names with characters of one, two and three UTF-8 bytes, in Windows-1252 and beyond it.
TEST_F(NativePathTest, NamesSurviveCreatingListingAndOpening) {
  const std::string_view names[] = {"PART.CNC", "Aufträge Müller.CNC", "€ and ‰.CNC",
                                    "Überstand ß.T8D", "日本.CNC"};
  for (const std::string_view name : names) {
    SCOPED_TRACE(name);
    std::FILE* created = create_new_file(at(name));
    ASSERT_NE(created, nullptr);
    ASSERT_GE(std::fputs("N10", created), 0);
    ASSERT_EQ(std::fclose(created), 0);

    EXPECT_EQ(create_new_file(at(name)), nullptr) << "a second creation must fail";
    EXPECT_EQ(errno, EEXIST);

    std::FILE* opened = open_file(at(name), "rb");
    ASSERT_NE(opened, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, opened), 3u);
    std::fclose(opened);
    EXPECT_EQ(std::string_view(bytes), "N10");

    bool listed = false;
    for (const auto& entry : fs::directory_iterator(to_path(folder_)))
      listed = listed || from_path(entry.path().filename()) == name;
    EXPECT_TRUE(listed);
    EXPECT_EQ(from_path(to_path(at(name))), at(name));
  }
}

TEST_F(NativePathTest, FoldersWithUmlautsHoldFiles) {
  const std::string folder = at("Programme für Drehbank");
  ASSERT_TRUE(fs::create_directory(to_path(folder)));
  std::FILE* created = create_new_file(folder + "/Welle.CNC");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_TRUE(fs::is_regular_file(to_path(folder + "/Welle.CNC")));
}

TEST_F(NativePathTest, MissingFilesAndBadTextFailToOpenWithoutThrowing) {
  EXPECT_EQ(open_file(at("missing.CNC"), "rb"), nullptr);
  EXPECT_EQ(open_file(at("not\xFF"
                         "utf8\xC3"),
                      "rb"),
            nullptr);
  EXPECT_NO_THROW(from_path(to_path("lone \xC3 lead byte")));
}

#ifdef _WIN32
// A temporary file is hidden and marked temporary while it is written, and an ordinary file
// once revealed, before it gets its final name. (The name here has no leading dot, which
// Wine would show as hidden whatever the attributes.)
TEST_F(NativePathTest, ATemporaryFileIsHiddenUntilRevealed) {
  const std::wstring path = to_path(at("WELLE.tmp")).native();
  std::FILE* created = create_new_file(at("WELLE.tmp"));
  ASSERT_NE(created, nullptr);
  EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  std::fclose(created);
  ASSERT_TRUE(reveal_file(at("WELLE.tmp")));
  EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY),
            0u);
}
#endif

}  // namespace
}  // namespace tx8conv
