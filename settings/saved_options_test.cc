/*
 * Tests loading and saving the remembered options against a real file in a temporary folder made
 * fresh for each test. SetUp keeps trying random folder names until one can be created, and
 * TearDown removes the folder with everything in it. file_bytes and write_file handle raw bytes,
 * so tests can check the stored Windows-1252 bytes and key order exactly, or set up a file by
 * hand. The cases cover first-start defaults, the saved layout, cutting to 259 bytes, refusing
 * fields that cannot be stored, parsing the M40/M41 switch, entries that must not be read, and a
 * path that cannot be written.
 */
#include "settings/saved_options.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/settings_file_cases.h"
#include "settings/profile.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

class SavedOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    // create_directory returns false when the name already exists, so the loop draws again until
    // it gets a folder of its own.
    do {
      dir_ = fs::temp_directory_path() / ("tx8conv-options-" + std::to_string(entropy()));
    } while (!fs::create_directory(dir_));
    options_path_ = (dir_ / kOptionsFileName).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file_bytes() const {
    std::ifstream in(options_path_, std::ios::binary);
    // Binary mode keeps the "\r\n" line ends and the high bytes unchanged, so the comparisons
    // match the file byte for byte.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_file(const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the code under test reads it.
    std::ofstream(options_path_, std::ios::binary) << bytes;
  }

  fs::path dir_;
  std::string options_path_;
};

// Compares the seven dialog values only; record is not part of the comparison.
void expect_same(const SavedOptions& actual, const SavedOptions& expected) {
  EXPECT_EQ(actual.source_folder, expected.source_folder);
  EXPECT_EQ(actual.target_folder, expected.target_folder);
  EXPECT_EQ(actual.file_mask, expected.file_mask);
  EXPECT_EQ(actual.extension, expected.extension);
  EXPECT_EQ(actual.prefix, expected.prefix);
  EXPECT_EQ(actual.suffix, expected.suffix);
  EXPECT_EQ(actual.remove_m40_m41, expected.remove_m40_m41);
}

TEST_F(SavedOptionsTest, FirstStartShowsTheDefaults) {
  // The fresh folder holds no options file, so every value comes from the defaults.
  const SavedOptions loaded = load_saved_options(options_path_).options;
  EXPECT_EQ(loaded.source_folder, "C:\\");
  EXPECT_EQ(loaded.target_folder, "C:\\");
  EXPECT_EQ(loaded.file_mask, "*.CNC");
  EXPECT_EQ(loaded.extension, "CN1");
  EXPECT_EQ(loaded.prefix, "");
  EXPECT_EQ(loaded.suffix, "");
  EXPECT_TRUE(loaded.remove_m40_m41);
}

TEST_F(SavedOptionsTest, SavesInOrderAsWindows1252AndLoadsBack) {
  SavedOptions options;
  options.source_folder = "C:\\Programme für Drehteile";
  options.target_folder = "D:\\TX8D €";
  options.file_mask = "*.*";
  options.extension = "T8D";
  options.prefix = "%(10)";
  options.suffix = "M30((Ende))";
  options.remove_m40_m41 = false;

  const SaveResult result = save_saved_options(options_path_, options);
  EXPECT_EQ(result.status, SaveStatus::kSaved);
  EXPECT_EQ(result.message, "");
  // "(10)" gives one byte with that number and "((" gives a single '(', as the suffix
  // "M30((Ende))" becoming "M30(Ende)" shows.
  EXPECT_EQ(result.prefix_bytes, "%\n");
  EXPECT_EQ(result.suffix_bytes, "M30(Ende)");
  // The prefix and suffix come first, and the typed escape notation is stored as it is rather than
  // decoded.
  EXPECT_EQ(file_bytes(),
            "[opt]\r\n"
            "IDD_KONVPRAEFIX=%(10)\r\n"
            "IDD_KONVSUFFIX=M30((Ende))\r\n"
            "IDD_KONVALT=C:\\Programme f\xFCr Drehteile\r\n"
            "IDD_KONVNEU=D:\\TX8D \x80\r\n"
            "IDD_KONVDATEI=*.*\r\n"
            "IDD_KONVEXT=T8D\r\n"
            "IDD_KONVM40M41=0\r\n");
  expect_same(load_saved_options(options_path_).options, options);
}

TEST_F(SavedOptionsTest, ATextThatDoesNotDecodeIsStoredAsTyped) {
  SavedOptions options;
  // Neither text is valid escape notation, so the run gets no bytes, yet the file keeps both as
  // typed.
  options.prefix = "(300)";
  options.suffix = "(12";
  const SaveResult result = save_saved_options(options_path_, options);
  EXPECT_EQ(result.status, SaveStatus::kSaved);
  EXPECT_EQ(result.prefix_bytes, "");
  EXPECT_EQ(result.suffix_bytes, "");
  expect_same(load_saved_options(options_path_).options, options);
}

TEST_F(SavedOptionsTest, TextsAreCutTo259BytesOfWindows1252) {
  SavedOptions options;
  // Two 'ü' make this 260 Windows-1252 bytes; the cut to 259 keeps only one of them.
  options.source_folder = std::string(258, 'a') + "üü";
  options.prefix = std::string(300, 'p');
  const SaveResult result = save_saved_options(options_path_, options);
  EXPECT_EQ(result.prefix_bytes, std::string(259, 'p'));
  EXPECT_EQ(read_profile_string("opt", "IDD_KONVALT", "", 1000, options_path_),
            std::string(258, 'a') + "\xFC");
  const SavedOptions loaded = load_saved_options(options_path_).options;
  EXPECT_EQ(loaded.source_folder, std::string(258, 'a') + "ü");
  EXPECT_EQ(loaded.prefix, std::string(259, 'p'));
}

TEST_F(SavedOptionsTest, AFieldWindows1252CannotHoldWritesNothing) {
  // These bytes must survive unchanged when the save is refused.
  const std::string old_bytes = "[opt]\r\nIDD_KONVNEU=D:\\\r\n";
  write_file(old_bytes);
  SavedOptions options;
  options.prefix = "%";
  options.extension = "C\xC4\x80";  // Ā
  const SaveResult result = save_saved_options(options_path_, options);
  EXPECT_EQ(result.status, SaveStatus::kFieldNotStorable);
  EXPECT_NE(result.message.find("Die Dateierweiterung"), std::string::npos) << result.message;
  // The prefix "%" would decode, but a refused save decodes nothing.
  EXPECT_EQ(result.prefix_bytes, "");
  EXPECT_EQ(file_bytes(), old_bytes);

  options.extension = "CN1";
  // A byte sequence that is not valid UTF-8 is refused as well.
  options.source_folder = "C:\\\xFF";  // not UTF-8
  EXPECT_EQ(save_saved_options(options_path_, options).status, SaveStatus::kFieldNotStorable);
  EXPECT_EQ(file_bytes(), old_bytes);
}

TEST_F(SavedOptionsTest, APrefixWindows1252CannotHoldIsStoredButGivesNothing) {
  SavedOptions options;
  // The character with no Windows-1252 byte comes back as '?' after loading, and the status is
  // still kSaved.
  options.prefix = "%Ā(10)";
  options.suffix = "M30";
  const SaveResult result = save_saved_options(options_path_, options);
  EXPECT_EQ(result.status, SaveStatus::kSaved);
  EXPECT_EQ(result.prefix_bytes, "");
  EXPECT_EQ(result.suffix_bytes, "M30");
  EXPECT_EQ(load_saved_options(options_path_).options.prefix, "%?(10)");

  // A character beyond the 259 kept ones is not part of the text at all.
  options.prefix = std::string(259, 'p') + "Ā";
  EXPECT_EQ(save_saved_options(options_path_, options).prefix_bytes, std::string(259, 'p'));
}

TEST_F(SavedOptionsTest, OnlyAnExplicitZeroKeepsM40AndM41) {
  struct Case {
    std::string stored;
    bool remove;
  };
  // A leading space, "-0" and trailing letters still read as 0; an empty or non-numeric value and
  // an overflowing number all count as on.
  const Case cases[] = {
      {"0", false}, {" 0", false}, {"-0", false}, {"0abc", false}, {"1", true},
      {"2", true},  {"-1", true},  {"", true},    {"abc", true},   {"99999999999", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.stored + "'");
    // Each case replaces the whole file, so no key from an earlier case is left.
    write_file("[opt]\r\nIDD_KONVM40M41=" + c.stored + "\r\n");
    EXPECT_EQ(load_saved_options(options_path_).options.remove_m40_m41, c.remove);
  }
}

// A file in place of the options file that is not read (a FIFO would hang the program, a
// link to /dev/zero exhaust its memory) gives the defaults and says why; saving leaves it
// as it is.
TEST_F(SavedOptionsTest, OnlyARegularFileWithinTheBoundIsLoadedOrSaved) {
  SavedOptions stored;
  stored.source_folder = "src";
  stored.remove_m40_m41 = false;
  SavedOptions typed;
  typed.target_folder = "out";
  typed.prefix = "(37)";
  for (const SettingsFileCase& c :
       settings_file_cases("[opt]\r\nIDD_KONVALT=src\r\nIDD_KONVM40M41=0\r\n", "; padding\r\n",
                           kLargestOptionsFile)) {
    SCOPED_TRACE(c.name);
    if (!c.skipped.empty()) {
      std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
      continue;
    }
    // Each case starts from an empty folder, so an entry made by one case never meets the next.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make(options_path_);
    const LoadedOptions loaded = load_saved_options(options_path_);
    EXPECT_EQ(loaded.file, c.status);
    // Only a file that was read gives the stored values; every other status must give the plain
    // defaults.
    expect_same(loaded.options, c.status == SmallFileStatus::kRead ? stored : SavedOptions{});

    // entry_state is taken before the save and compared afterwards, to show that a refused entry
    // is left exactly as it was.
    const std::string before = entry_state(options_path_);
    const SaveResult saved = save_saved_options(options_path_, typed);
    EXPECT_EQ(saved.prefix_bytes, "%");  // the run gets its texts all the same
    if (c.status == SmallFileStatus::kRead || c.status == SmallFileStatus::kMissing) {
      EXPECT_EQ(saved.status, SaveStatus::kSaved);
      expect_same(load_saved_options(options_path_).options, typed);
    } else {
      EXPECT_EQ(saved.status, SaveStatus::kWriteFailed);
      EXPECT_EQ(entry_state(options_path_), before);
    }
  }
}

TEST_F(SavedOptionsTest, AnUnwritableFileStillGivesTheRunItsTexts) {
  SavedOptions options;
  options.prefix = "(37)";
  const SaveResult result =
      save_saved_options((dir_ / "missing" / "konvkonf.cfg").string(), options);
  EXPECT_EQ(result.status, SaveStatus::kWriteFailed);
  // The prefix still decodes to "%" for the run.
  EXPECT_EQ(result.prefix_bytes, "%");
}

}  // namespace
}  // namespace tx8conv
