/*
 * Tests the profile reader and writer in two layers: text cases call parse_profile,
 * profile_string, profile_with_value and parse_profile_int on bytes in memory, while fixture tests
 * go through real files in a fresh temporary folder per test. File tests seed bytes with
 * write_file, act through read_profile_string, read_profile_int, write_profile_string or the stage
 * and commit pair, then compare whole files with read_file. They also check through
 * files_in_folder that no temporary file stays behind. File kinds and size bounds come from
 * settings_file_cases and entry_state.
 */
#include "settings/profile.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings_file_cases.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class ProfileFileTest : public ::testing::Test {
 protected:
  // Retries with a new random suffix until create_directory reports that it made the folder, so a
  // folder that already exists, whether left over or made by a parallel run, is never shared.
  void SetUp() override {
    std::random_device entropy;
    do {
      dir_ = fs::temp_directory_path() / ("tx8conv-profile-" + std::to_string(entropy()));
    } while (!fs::create_directory(dir_));
  }
  // Removes the folder and everything in it, including the stray temporary file that
  // AnInterruptedWriteLeavesTheOldFileWhole leaves on purpose.
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Only names are listed; comparing them with the expected set makes any leftover temporary file
  // from a write show up as an extra entry.
  std::set<std::string> files_in_folder() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// Binary mode keeps each CR LF and LF exactly as given; text mode on Windows would turn LF into CR
// LF and spoil the byte comparisons.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads every byte in binary mode; a file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Written as people write such files by hand: a byte-order mark, blanks, comments, quotes,
// both kinds of line end, repeated keys and sections, lines that are no entry at all.
const std::string kHandWritten =
    "\xEF\xBB\xBF; subroutine map\r\n"
    "orphan=before any section\r\n"
    "[Subroutines]\r\n"
    "  anz = 3  \r\n"
    "[ TX8 ]  ; comment after the header\n"
    "sub1=12\n"
    "SUB2 =\t15\r\n"
    "sub3=\"  7 \"\r\n"
    "sub4=\"\r\n"
    "sub5=\r\n"
    "sub6 = a ; b\r\n"
    "  ; sub7=99\r\n"
    "sub8\r\n"
    "=9\r\n"
    "sub1=13\r\n"
    "\xC4x=high\r\n"
    "[broken\r\n"
    "sub9=x\r\n"
    "[tx8]\r\n"
    "sub10=1\r\n"
    "[Empty]\r\n"
    "[TX8D]\r\n"
    "sub1=912";

TEST(ProfileTextTest, FindsValuesAsWindowsUsersWriteThem) {
  const ProfileText text = parse_profile(kHandWritten);
  // The default is not empty, so a key holding an empty value (sub5) can be told apart from a
  // missing key.
  const std::string kDefault = "<default>";
  struct Case {
    std::string section;
    std::string key;
    std::string expected;
  };
  const Case cases[] = {
      {"Subroutines", "anz", "3"},
      {"SUBROUTINES", "ANZ", "3"},
      {"TX8", "sub1", "12"},  // the first of two keys of one name
      {"tx8", "sub2", "15"},
      {"TX8", "sub3", "  7 "},  // quotes taken away, blanks inside kept
      {"TX8", "sub4", "\""},    // a lone quote is text
      {"TX8", "sub5", ""},      // present and empty: not the default
      {"TX8", "sub6", "a ; b"},
      {"TX8", "sub7", kDefault},   // commented out
      {"TX8", "sub8", kDefault},   // no '='
      {"TX8", "", kDefault},       // "=9" has no name
      {"TX8", "sub9", "x"},        // "[broken" starts no section
      {"TX8", "sub10", kDefault},  // only the first section of a name counts
      {"TX8", "\xC4X", "high"},    // ASCII letters fold ...
      {"TX8", "\xE4x", kDefault},  // ... other bytes do not
      {"", "orphan", kDefault},
      {"Empty", "sub1", kDefault},
      {"Missing", "sub1", kDefault},
      {"TX8D", "sub1", "912"},  // last line without a line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.section + "] " + c.key);
    EXPECT_EQ(profile_string(text, c.section, c.key, kDefault, 260), c.expected);
  }
  // Names come back in file order and as spelled. The second sub1, the commented sub7, sub8
  // without '=', the nameless "=9" and sub10 under the repeated [tx8] are absent. sub9 is present
  // because "[broken" starts no section.
  EXPECT_EQ(profile_key_names(text, "tx8"),
            (std::vector<std::string_view>{"sub1", "SUB2", "sub3", "sub4", "sub5", "sub6", "\xC4x",
                                           "sub9"}));
}

TEST(ProfileTextTest, CutsValuesAndDefaultsToCapacityLessOne) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte after "sub2=12" inside the file bytes instead of ending the
  // literal there.
  const ProfileText text = parse_profile(
      "[TX8]\r\nsub1=123456789012\r\nsub2=12\0"
      "34\r\n"s);
  struct Case {
    std::string key;
    std::size_t capacity;
    std::string expected;
  };
  // Capacity counts a terminator: 10 leaves 9 bytes, so "123456789012" becomes "123456789".
  // Capacities 1 and 0 both leave nothing, and the default is cut the same way, to "C:" at
  // capacity 3.
  const Case cases[] = {
      {"sub1", 10, "123456789"},
      {"sub1", 12, "12345678901"},
      {"sub1", 13, "123456789012"},
      {"sub1", 260, "123456789012"},
      {"sub1", 1, ""},
      {"sub1", 0, ""},
      {"missing", 3, "C:"},
      {"missing", 4, "C:\\"},
      {"sub2", 260, "12"},  // a zero byte ends the text, as in a character buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " with capacity " + std::to_string(c.capacity));
    EXPECT_EQ(profile_string(text, "TX8", c.key, "C:\\", c.capacity), c.expected);
  }
}

TEST(ProfileTextTest, PlacesNewKeysAndSections) {
  struct Case {
    std::string file, section, key, value, expected;
  };
  // The last case finds "k" regardless of case, keeps its spelling and its missing line end, and
  // changes only the value. The others show that added lines end with CR LF and that a last line
  // without a line end first gets one.
  const Case cases[] = {
      {"", "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"[s]\nk=v", "s", "k2", "w", "[s]\nk=v\r\nk2=w\r\n"},
      {"[s]\nk=v", "t", "k", "w", "[s]\nk=v\r\n[t]\r\nk=w\r\n"},
      {"[s]", "s", "k", "w", "[s]\r\nk=w\r\n"},
      {"[s]\nk=v", "s", "K", "w", "[s]\nk=w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.file + "' [" + c.section + "] " + c.key);
    EXPECT_EQ(profile_with_value(parse_profile(c.file), c.section, c.key, c.value), c.expected);
  }
}

TEST(ProfileTextTest, ReadsIntegersAsScanfDoes) {
  constexpr int kDefault = 42;
  struct Case {
    std::string text;
    int expected;
  };
  // "0x10" stops after the 0 and "1.9" at the dot. "-2147483648" is accepted because the magnitude
  // is gathered in 64 bits before the sign applies, while longer digit runs stop growing and give
  // the default.
  const Case cases[] = {
      {"12", 12},
      {" 12", 12},
      {"12abc", 12},
      {"-3", -3},
      {"+7", 7},
      {"7 ", 7},
      {"\t\r\n\v\f 5", 5},
      {"007", 7},
      {"-0", 0},
      {"0x10", 0},
      {"1.9", 1},
      {"000000000000000000000001", 1},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", kDefault},
      {"-2147483649", kDefault},
      {"99999999999999999999999", kDefault},
      {"x7", kDefault},
      {"-", kDefault},
      {"+", kDefault},
      {"+-5", kDefault},
      {"- 5", kDefault},
      {"   ", kDefault},
      {"", kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(parse_profile_int(c.text, kDefault), c.expected);
  }
  // The integer is read from at most 259 bytes of the value.
  const ProfileText text = parse_profile("[s]\nlate=\"" + std::string(259, ' ') + "5\"\n");
  // Once its quotes are dropped, the value is 259 blanks then "5", 260 bytes. Capacity 260 keeps
  // the first 259, all blanks, so no digit remains and the default comes back.
  EXPECT_EQ(profile_int(text, "s", "late", kDefault), kDefault);
}

TEST_F(ProfileFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  const std::string options = path("konvkonf.cfg");
  EXPECT_EQ(read_profile_int("Subroutines", "anz", 0, path("Varsik.INI")), 0);
  EXPECT_EQ(read_profile_int("opt", "IDD_KONVM40M41", 1, options), 1);
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVALT", "C:\\", 260, options), "C:\\");
  // A folder given as the file reads like a missing or unreadable file and gives the default.
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVALT", "C:\\", 260, dir_.string()), "C:\\");

  write_file(options, "[opt]\r\nIDD_KONVALT=\r\nIDD_KONVM40M41=0\r\n");
  // "IDD_KONVALT=" is present with an empty value, so the empty string comes back, not the
  // default.
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVALT", "C:\\", 260, options), "");
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVNEU", "C:\\", 260, options), "C:\\");
  EXPECT_EQ(read_profile_string("other", "IDD_KONVALT", "C:\\", 260, options), "C:\\");
  EXPECT_EQ(read_profile_int("opt", "IDD_KONVM40M41", 1, options), 0);
}

TEST_F(ProfileFileTest, SevenWritesToANewFileAllReadBack) {
  const std::string options = path("konvkonf.cfg");
  const std::pair<std::string, std::string> values[] = {
      {"IDD_KONVPRAEFIX", "%(10)"}, {"IDD_KONVSUFFIX", "M30"},  {"IDD_KONVALT", "C:\\ALT"},
      {"IDD_KONVNEU", "D:\\"},      {"IDD_KONVDATEI", "*.CNC"}, {"IDD_KONVEXT", "CN1"},
      {"IDD_KONVM40M41", "0"},
  };
  for (const auto& [key, value] : values)
    EXPECT_EQ(write_profile_string("opt", key, value, options), ProfileWriteStatus::kWritten);
  for (const auto& [key, value] : values)
    EXPECT_EQ(read_profile_string("opt", key, "<default>", 260, options), value) << key;
  // The first write creates the file with its section; each later key goes right after the
  // previous last key line, so keys appear in write order, each ending with CR LF.
  EXPECT_EQ(read_file(options),
            "[opt]\r\nIDD_KONVPRAEFIX=%(10)\r\nIDD_KONVSUFFIX=M30\r\nIDD_KONVALT=C:\\ALT\r\n"
            "IDD_KONVNEU=D:\\\r\nIDD_KONVDATEI=*.CNC\r\nIDD_KONVEXT=CN1\r\nIDD_KONVM40M41=0\r\n");
  // Only the target remains: every temporary file was renamed over it.
  EXPECT_EQ(files_in_folder(), std::set<std::string>{"konvkonf.cfg"});
}

TEST_F(ProfileFileTest, WritesKeepEveryOtherByteOfAHandWrittenFile) {
  const std::string file = path("konvkonf.cfg");
  std::string expected =
      "; settings\r\n"
      "[opt]\n"
      "  IDD_KONVALT = \"C:\\CNC\"  \r\n"
      "; a comment after the last key\r\n"
      "\r\n"
      "[other]\r\n"
      "unknown = keep me \n"
      "[OPT]\r\n"
      "IDD_KONVNEU=hidden by the first [opt]\r\n"
      "last=no line end";
  write_file(file, expected);

  struct Step {
    std::string section, key, value;
    std::string replaced, replacement;  // how the expected file changes
  };
  // Step one matches the key regardless of case and replaces only from the first non-blank after
  // '=' to the line end, so the leading blanks and the spaced '=' stay. Step two lands after the
  // last key of the first [opt], before the comment and not under [OPT]. Step three keeps the LF
  // line and adds a CR LF one. Step four first ends the unterminated last line.
  const Step steps[] = {
      {"opt", "idd_konvalt", "D:\\NC", "  IDD_KONVALT = \"C:\\CNC\"  \r\n",
       "  IDD_KONVALT = D:\\NC\r\n"},
      {"opt", "IDD_KONVNEU", "E:\\", "  IDD_KONVALT = D:\\NC\r\n",
       "  IDD_KONVALT = D:\\NC\r\nIDD_KONVNEU=E:\\\r\n"},
      {"OTHER", "new", "", "unknown = keep me \n", "unknown = keep me \nnew=\r\n"},
      {"third", "k", "v", "last=no line end", "last=no line end\r\n[third]\r\nk=v\r\n"},
      {"third", "k2", " \xFC ", "k=v\r\n", "k=v\r\nk2= \xFC \r\n"},
      {"opt", "IDD_KONVNEU", "E:\\", "", ""},  // the value it holds: nothing changes
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("[" + step.section + "] " + step.key + "=" + step.value);
    ASSERT_EQ(write_profile_string(step.section, step.key, step.value, file),
              ProfileWriteStatus::kWritten);
    if (!step.replaced.empty()) {
      const std::size_t at = expected.find(step.replaced);
      ASSERT_NE(at, std::string::npos);
      expected.replace(at, step.replaced.size(), step.replacement);
    }
    EXPECT_EQ(read_file(file), expected);
  }
  // Stored verbatim with its blanks, the value reads back with them dropped.
  EXPECT_EQ(read_profile_string("third", "k2", "", 260, file), "\xFC");
  EXPECT_EQ(files_in_folder(), std::set<std::string>{"konvkonf.cfg"});
}

TEST_F(ProfileFileTest, AnInterruptedWriteLeavesTheOldFileWhole) {
  const std::string file = path("konvkonf.cfg");
  const std::string old_bytes = "[opt]\r\nIDD_KONVEXT=CN1\r\n; note\r\n";
  write_file(file, old_bytes);

  StagedProfileWrite staged;
  // Only staging runs, so a temporary file with the new contents sits beside the target and
  // nothing renames it.
  ASSERT_EQ(stage_profile_write("opt", "IDD_KONVEXT", "T8D", file, staged),
            ProfileWriteStatus::kWritten);
  // Stopped here, as by a crash before the rename.
  EXPECT_EQ(read_file(file), old_bytes);
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVEXT", "", 260, file), "CN1");
  // The temporary file must lie in the target's own folder, so that the later rename replaces the
  // target within one file system.
  ASSERT_EQ(fs::path(staged.temporary_path).parent_path(), dir_);
  EXPECT_EQ(read_file(staged.temporary_path), "[opt]\r\nIDD_KONVEXT=T8D\r\n; note\r\n");

  // A later write is not disturbed by the stray temporary file.
  EXPECT_EQ(write_profile_string("opt", "IDD_KONVALT", "C:\\", file), ProfileWriteStatus::kWritten);
  // The file still holds CN1 because the staged T8D was never committed; the new key lands after
  // IDD_KONVEXT, the last key line, and before the comment.
  EXPECT_EQ(read_file(file), "[opt]\r\nIDD_KONVEXT=CN1\r\nIDD_KONVALT=C:\\\r\n; note\r\n");
  // Two entries: the target and the stray temporary file from the uncommitted stage.
  EXPECT_EQ(files_in_folder().size(), 2u);

  StagedProfileWrite unchanged;
  ASSERT_EQ(stage_profile_write("opt", "IDD_KONVEXT", "CN1", file, unchanged),
            ProfileWriteStatus::kWritten);
  EXPECT_EQ(unchanged.temporary_path, "");  // the file already holds the value

  StagedProfileWrite second;
  ASSERT_EQ(stage_profile_write("opt", "IDD_KONVEXT", "T8D", file, second),
            ProfileWriteStatus::kWritten);
  EXPECT_EQ(commit_profile_write(second), ProfileWriteStatus::kWritten);
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVEXT", "", 260, file), "T8D");
  // The commit renamed the temporary file onto the target, so its path no longer exists.
  EXPECT_FALSE(fs::exists(second.temporary_path));
}

TEST_F(ProfileFileTest, RefusedWritesChangeNothing) {
  const std::string file = path("konvkonf.cfg");
  const std::string old_bytes = "[opt]\r\nk=v\r\n";
  write_file(file, old_bytes);
  struct Case {
    std::string section, key, value;
  };
  // Each case breaks one rule: a ']' or line break in the section, blanks at a name's end, an
  // empty key, a key holding '=' or starting with ';' or '[', or a value holding CR or LF.
  const Case cases[] = {
      {"o]pt", "k", "v"},   {"opt\n", "k", "v"},  {" opt", "k", "v"}, {"opt", "", "v"},
      {"opt", "a=b", "v"},  {"opt", ";k", "v"},   {"opt", "[k", "v"}, {"opt", "k ", "v"},
      {"opt", "k", "a\nb"}, {"opt", "k", "a\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.section + "] " + c.key + "=" + c.value);
    EXPECT_EQ(write_profile_string(c.section, c.key, c.value, file),
              ProfileWriteStatus::kInvalidText);
  }
  // The missing folder leaves no place for the temporary file, so staging fails and nothing is
  // created.
  EXPECT_EQ(write_profile_string("opt", "k", "w", path("missing/konvkonf.cfg")),
            ProfileWriteStatus::kWriteFailed);
  fs::create_directory(path("folder"));
  // A folder cannot be read as a file, so the write is refused as unreadable and the folder stays
  // empty.
  EXPECT_EQ(write_profile_string("opt", "k", "w", path("folder")), ProfileWriteStatus::kUnreadable);
  EXPECT_EQ(read_file(file), old_bytes);
  EXPECT_EQ(files_in_folder(), (std::set<std::string>{"folder", "konvkonf.cfg"}));
  EXPECT_TRUE(fs::is_empty(path("folder")));
}

TEST_F(ProfileFileTest, OnlyRegularFilesWithinTheBoundAreReadOrWritten) {
  int index = 0;
  for (const SettingsFileCase& c :
       settings_file_cases("[s]\r\nk=v\r\n", "; padding\r\n", kLargestProfileFile)) {
    SCOPED_TRACE(c.name);
    if (!c.skipped.empty()) {
      std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
      continue;
    }
    const std::string file = path("entry" + std::to_string(index++));
    c.make(file);
    const bool usable = c.status == SmallFileStatus::kRead;
    EXPECT_EQ(read_profile_string("s", "k", "<default>", 260, file), usable ? "v" : "<default>");
    // Every case gives 7: a readable file's value "v" is no integer, so the default wins there
    // too.
    EXPECT_EQ(read_profile_int("s", "k", 7, file), 7);

    // A file that is not read would lose its contents: it is never written.
    const std::string before = entry_state(file);
    // A missing entry gets created by the write; any other status that is not kRead must leave the
    // entry as entry_state saw it.
    const bool writable = usable || c.status == SmallFileStatus::kMissing;
    EXPECT_EQ(write_profile_string("s", "k", "w", file),
              writable ? ProfileWriteStatus::kWritten : ProfileWriteStatus::kUnreadable);
    if (writable) {
      EXPECT_EQ(read_profile_string("s", "k", "", 260, file), "w");
    } else {
      EXPECT_EQ(entry_state(file), before);
    }
  }
}

TEST_F(ProfileFileTest, WriteFollowsLinksAndKeepsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need extra rights on Windows";
#endif
  const std::string file = path("real.ini");
  write_file(file, "[s]\nk=old\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // The link is relative, naming real.ini beside it, so it resolves to the file in the test
  // folder.
  fs::create_symlink("real.ini", path("link.ini"));

  EXPECT_EQ(write_profile_string("s", "k", "new", path("link.ini")), ProfileWriteStatus::kWritten);
  EXPECT_TRUE(fs::is_symlink(path("link.ini")));
  EXPECT_EQ(read_file(file), "[s]\nk=new\n");
  // The new contents reached real.ini through the link, and the file kept its owner-only read and
  // write permissions across the rename.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tx8conv
