/*
 * Tests read_small_file against the shared settings-file cases, against sizes at the bound and one
 * byte over it, and on Linux against a /proc file whose reported size is 0. Each test works in its
 * own folder with a random name under the temporary directory, which TearDown removes.
 */
#include "base/small_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "base/native_path.h"
#include "base/settings_file_cases.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

class SmallFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    folder_ = fs::temp_directory_path() / ("tx8conv-small-file-" + std::to_string(entropy()));
    ASSERT_TRUE(fs::create_directory(folder_));
  }
  void TearDown() override {
    // A file without permissions must get them back to be removed by some systems.
    std::error_code ignored;
    // nofollow keeps links such as the one to /dev/zero from passing the change on to their
    // targets.
    for (const auto& entry : fs::directory_iterator(folder_))
      fs::permissions(entry.path(), fs::perms::owner_all,
                      fs::perm_options::add | fs::perm_options::nofollow, ignored);
    fs::remove_all(folder_);
  }

  fs::path folder_;
};

TEST_F(SmallFileTest, ReadsOnlyRegularFilesWithinTheBound) {
  constexpr std::size_t kBound = 64;
  int index = 0;
  // A bound of 64 makes the padded case exactly 65 bytes long.
  for (const SettingsFileCase& c : settings_file_cases("[s]\r\nk=v\r\n", "; pad\r\n", kBound)) {
    SCOPED_TRACE(c.name);
    if (!c.skipped.empty()) {
      std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
      continue;
    }
    // Each case gets its own name, so an entry left by an earlier case, such as a folder or a
    // FIFO, cannot clash with it.
    const fs::path path = folder_ / ("entry" + std::to_string(index++));
    c.make(path);
    const SmallFile file = read_small_file(from_path(path), kBound);
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.bytes, c.status == SmallFileStatus::kRead ? "[s]\r\nk=v\r\n" : "");
  }
}

TEST_F(SmallFileTest, TheBoundItselfIsAllowed) {
  struct Case {
    std::size_t size, bound;
    SmallFileStatus status;
  };
  // Bound 0 allows only an empty file. A size of 5000 is larger than the 4096 bytes that
  // read_to_end starts with, and 10 bytes under a bound of 1 MiB starts with a room of 4097 bytes.
  const Case cases[] = {
      {0, 0, SmallFileStatus::kRead},        {1, 0, SmallFileStatus::kTooLarge},
      {100, 100, SmallFileStatus::kRead},    {101, 100, SmallFileStatus::kTooLarge},
      {5000, 5000, SmallFileStatus::kRead},  {5001, 5000, SmallFileStatus::kTooLarge},
      {10, 1 << 20, SmallFileStatus::kRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, bound " + std::to_string(c.bound));
    std::string bytes(c.size, 'x');
    // A repeating alphabet makes lost or reordered bytes show in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const fs::path path = folder_ / "file";
    // trunc rewrites the same file for each case.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const SmallFile file = read_small_file(from_path(path), c.bound);
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.bytes, c.status == SmallFileStatus::kRead ? bytes : "");
  }
}

#ifdef __linux__
// Files under /proc report the size 0 and hold more: they are read to their end, and the
// bound holds for what they really hold.
TEST_F(SmallFileTest, AFileLargerThanItsReportedSizeIsBoundedByWhatItHolds) {
  const SmallFile whole = read_small_file("/proc/self/maps", 1 << 20);
  ASSERT_EQ(whole.status, SmallFileStatus::kRead);
  EXPECT_GT(whole.bytes.size(), 100u);
  // With a bound of 100, the bytes actually read exceed it even though the reported size of 0
  // passes the first check.
  EXPECT_EQ(read_small_file("/proc/self/maps", 100).status, SmallFileStatus::kTooLarge);
}
#endif

}  // namespace
}  // namespace tx8conv
