/*
 * Tests SubroutineMap against the map file's rules and against changes to the file. Each test
 * writes the map into a fresh temporary folder and builds a SubroutineMap on it. It then compares
 * what current()->find returns either with expected replacements or with lookup_subroutine, which
 * reads the file on every call. A FileStateSource is passed in to control when the table may be
 * reused: it holds a clock and, optionally, a snapshot function. The fixture's three writers
 * change the file in different ways: in place, in place at a later change time, or by renaming
 * another file over it.
 */
#include "engine/subroutine_map.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings_file_cases.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Clocks that make every read of the map trustworthy, so that the table answers whenever
// the file looks unchanged, or no read, so that the file is read for every lookup.
std::int64_t far_future() { return std::numeric_limits<std::int64_t>::max() / 2; }
std::int64_t far_past() { return 0; }

// A file system whose clock stands still: every change gets the same times.
constexpr std::int64_t kFrozenTime = 1'000'000'000'000'000'000;
// Sets both times of every snapshot to the same value, so two snapshots of the file cannot differ
// in their times.
std::optional<FileSnapshot> snapshot_with_frozen_times(const std::string& path) {
  std::optional<FileSnapshot> snapshot = take_file_snapshot(path);
  // A missing file stays nullopt, so it still reads as missing.
  if (snapshot) snapshot->modified_ns = snapshot->changed_ns = kFrozenTime;
  return snapshot;
}
// One second past the frozen times: a read at this clock lies close to the file's recorded change
// time.
std::int64_t second_after_frozen_time() { return kFrozenTime + 1'000'000'000; }

// A file system that keeps no times at all.
std::optional<FileSnapshot> snapshot_without_times(const std::string& path) {
  std::optional<FileSnapshot> snapshot = take_file_snapshot(path);
  if (snapshot) snapshot->modified_ns = snapshot->changed_ns = 0;
  return snapshot;
}
// An hour past the frozen times: a read at this clock lies far behind the file's recorded change.
std::int64_t hour_after_frozen_time() { return kFrozenTime + 3'600'000'000'000; }

class SubroutineMapTest : public ::testing::Test {
 protected:
  // Overwrites the map in place.
  void write_map(const std::string& bytes) const {
    // Truncating rewrites the same file rather than replacing it, so only its times and size can
    // show the change.
    std::ofstream(map_path_, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Overwrites the map in place at a later tick of the file system's clock than its last
  // change, so that its times differ from those of the contents it replaces.
  void write_map_later(const std::string& bytes) const {
    // If the map does not exist yet, the loop writes once; otherwise it rewrites until the change
    // time moves, in case the first write lands in the same clock tick.
    const std::optional<FileSnapshot> old_snapshot = take_file_snapshot(map_path_);
    do {
      write_map(bytes);
    } while (old_snapshot && take_file_snapshot(map_path_)->changed_ns == old_snapshot->changed_ns);
  }

  // Replaces the map by renaming another file over it.
  void replace_map(const std::string& bytes) const {
    // Written beside the map and then renamed over it, so the map path ends up naming a different
    // file.
    const std::string other = map_path_ + ".new";
    std::ofstream(other, std::ios::binary) << bytes;
    fs::rename(other, map_path_);
  }

  TempFolder folder_;
  // Declared after folder_ because its initializer uses folder_, which must already be
  // constructed.
  const std::string map_path_ = folder_ / "Varsik.INI";
};

// With anz=2, TX8 values 12 and 15 map to TX8D values 912 and 915 by their shared sub<i> key; the
// lines end in CRLF.
const std::string kTwoEntries =
    "[Subroutines]\r\nanz=2\r\n[TX8]\r\nsub1=12\r\nsub2=15\r\n"
    "[TX8D]\r\nsub1=912\r\nsub2=915\r\n";

TEST_F(SubroutineMapTest, FollowsTheMapRules) {
  using Lookups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  struct Case {
    std::string name;
    std::string map;
    Lookups lookups;
  };
  // Matching is exact on the digit text, so "012" does not find 12. A sub<i> that is missing in
  // TX8 matches the empty text, and one missing in TX8D gives nothing. Values are cut to 9
  // characters, and the first equal entry wins even when its replacement is empty, in which case
  // nothing is found. Key and section names ignore case, while sub0 and sub02 do not count. An anz
  // that is not a number, or is negative, maps nothing. Comments, spaces and quotes are stripped.
  const Case cases[] = {
      {"two entries",
       kTwoEntries,
       {{"15", "915"},
        {"12", "912"},
        {"16", std::nullopt},
        {"", std::nullopt},
        {"012", std::nullopt},
        {"1", std::nullopt}}},
      {"a missing TX8 key matches the empty digit text",
       "[Subroutines]\nanz=3\n[TX8]\nsub1=12\nsub2=15\n[TX8D]\nsub1=912\nsub3=77\n",
       {{"", "77"}, {"12", "912"}, {"15", std::nullopt}}},
      {"values are cut to 9 characters",
       "[Subroutines]\nanz=1\n[TX8]\nsub1=1234567890\n[TX8D]\nsub1=ABCDEFGHIJK\n",
       {{"123456789", "ABCDEFGHI"}, {"1234567890", std::nullopt}}},
      {"nine-byte numbers that differ only in their last byte",
       "[Subroutines]\nanz=3\n[TX8]\nsub1=123456789\nsub2=123456780\nsub3=12345678\n"
       "[TX8D]\nsub1=A\nsub2=B\nsub3=C\n",
       {{"123456789", "A"},
        {"123456780", "B"},
        {"12345678", "C"},
        {"123456781", std::nullopt},
        {"1234567890", std::nullopt},
        {"1234567", std::nullopt}}},
      {"the first equal entry wins, also with an empty replacement",
       "[Subroutines]\nanz=3\n[TX8]\nsub1=5\nsub2=5\nsub3=7\n[TX8D]\nsub1=\nsub2=99\nsub3=A7\n",
       {{"5", std::nullopt}, {"7", "A7"}}},
      {"entries beyond anz and keys not formed as sub<i> do not count",
       "[Subroutines]\nanz=2\n[TX8]\nsub0=11\nSUB1=12\nsub02=13\nsub3=14\n"
       "[TX8D]\nsub0=910\nsub1=912\nsub2=913\nsub3=914\n",
       {{"11", std::nullopt},
        {"12", "912"},
        {"13", std::nullopt},
        {"14", std::nullopt},
        {"", "913"}}},
      {"a huge anz with few keys",
       "[Subroutines]\nanz=2000000000\n[TX8]\nsub1=12\nsub2=\nsub4=14\n"
       "[TX8D]\nsub1=912\nsub2=B\nsub3=C\nsub4=914\n",
       {{"12", "912"}, {"", "B"}, {"14", "914"}, {"13", std::nullopt}}},
      {"the largest anz",
       "[Subroutines]\nanz=2147483647\n[TX8]\nsub1=1\nsub2147483647=9\n"
       "[TX8D]\nsub2=E\nsub2147483647=L\n",
       {{"", "E"}, {"9", "L"}, {"1", std::nullopt}}},
      {"no usable anz",
       "[Subroutines]\nanz=x2\n[TX8]\nsub1=12\nsub2=\n[TX8D]\nsub1=912\nsub2=B\n",
       {{"12", std::nullopt}, {"", std::nullopt}}},
      {"a negative anz",
       "[Subroutines]\nanz=-1\n[TX8]\nsub1=12\n[TX8D]\nsub1=912\n",
       {{"12", std::nullopt}}},
      {"numbers of up to four digits keep their leading zeros, and longer ones are found too",
       "[Subroutines]\nanz=7\n[TX8]\nsub1=5\nsub2=05\nsub3=0005\nsub4=9999\nsub5=10000\n"
       "sub6=00000\nsub7=5\n[TX8D]\nsub1=A\nsub2=B\nsub3=C\nsub4=D\nsub5=E\nsub6=F\nsub7=G\n",
       {{"5", "A"},
        {"05", "B"},
        {"005", std::nullopt},
        {"0005", "C"},
        {"9999", "D"},
        {"0999", std::nullopt},
        {"10000", "E"},
        {"00000", "F"},
        {"0", std::nullopt},
        {"5A", std::nullopt},
        {"5 ", std::nullopt}}},
      {"a hand-written map",
       "; TX8 -> TX8D\r\n[subroutines]\r\n  anz = 2 ; two entries\r\n\r\n[ TX8 ]\r\n"
       "  sub1 = 12  \r\n; sub2=99\r\nsub2=\"15\"\n[TX8D]\n  Sub1 =  912\r\nSUB2=\"9 15\"\r\n",
       {{"12", "912"}, {"15", "9 15"}, {"99", std::nullopt}}},
  };
  // Each case overwrites the same file and builds a new map on it, so no state carries over
  // between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_map(c.map);
    SubroutineMap map(map_path_);
    for (const auto& [digits, expected] : c.lookups) {
      SCOPED_TRACE("digits '" + digits + "'");
      EXPECT_EQ(map.current()->find(digits), expected);
    }
  }
}

// Neither a missing file nor a folder yields any entry, not even for the empty text.
TEST_F(SubroutineMapTest, AMissingOrUnreadableMapMapsNothing) {
  SubroutineMap missing(map_path_);
  EXPECT_EQ(missing.current()->find(""), std::nullopt);
  EXPECT_EQ(missing.current()->find("12"), std::nullopt);
  SubroutineMap folder(folder_.path().string());
  EXPECT_EQ(folder.current()->find(""), std::nullopt);
}

// A FIFO in place of the map would hang the run, a link to /dev/zero exhaust its memory:
// only a regular file within the bound is read, anything else maps nothing.
TEST_F(SubroutineMapTest, OnlyARegularFileWithinTheBoundIsRead) {
  // Gives each case its own file name, so a special file left by one case cannot affect the next.
  int index = 0;
  for (const SettingsFileCase& c :
       settings_file_cases(kTwoEntries, "; padding\r\n", kLargestMapFile)) {
    SCOPED_TRACE(c.name);
    if (!c.skipped.empty()) {
      std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
      continue;
    }
    const std::string path = folder_ / ("map" + std::to_string(index++));
    c.make(path);
    SubroutineMap map(path);
    // Only a case the helper marks as read may give the real entry; every other kind of file must
    // map nothing.
    const std::optional<std::string> expected =
        c.status == SmallFileStatus::kRead ? std::optional<std::string>("912") : std::nullopt;
    EXPECT_EQ(map.current()->find("12"), expected);
    // The direct read must apply the same limits as the table.
    EXPECT_EQ(lookup_subroutine("12", path), expected);
  }
}

// The largest maps allowed: one of as many short entries as fit, one of realistic entries
// filled up to the bound with a comment.
TEST_F(SubroutineMapTest, AMapUpToTheBoundIsReadWhole) {
  struct Case {
    std::string name;
    std::string from_stem, to_stem;  // each entry i maps from_stem + i to to_stem + i
    bool fill_to_the_bound;
  };
  const Case cases[] = {
      {"as many short entries as fit", "", "", false},
      {"realistic entries and a comment up to the bound", "4", "L", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entry lines in both sections; the entry count is known only at the end.
    const auto entry_line = [](int i, const std::string& value) {
      return "sub" + std::to_string(i) + "=" + value + std::to_string(i) + "\r\n";
    };
    std::string from_lines, to_lines;
    // Leaves 100 bytes for the header lines and the anz line, which together take about 40 bytes.
    const std::size_t room = kLargestMapFile - 100;  // for the headers and the count
    int entries = 0;
    // For example, entry_line(7, "4") gives "sub7=47\r\n", while with empty stems it gives
    // "sub7=7\r\n", which maps 7 to 7.
    for (int i = 1;; ++i) {
      const std::string from = entry_line(i, c.from_stem), to = entry_line(i, c.to_stem);
      if (from_lines.size() + to_lines.size() + from.size() + to.size() > room) break;
      from_lines += from;
      to_lines += to;
      // Breaks before entries is set, so entry 100000 is written but lies beyond anz; the lookup
      // of entries + 1 below checks that it is not found.
      if (c.fill_to_the_bound && i == 100000) break;
      entries = i;
    }
    std::string map = "[Subroutines]\r\nanz=" + std::to_string(entries) + "\r\n[TX8]\r\n" +
                      from_lines + "[TX8D]\r\n" + to_lines;
    // Two bytes for "; " plus the x's bring the map to exactly kLargestMapFile bytes.
    if (c.fill_to_the_bound) map += "; " + std::string(kLargestMapFile - map.size() - 2, 'x');
    ASSERT_LE(map.size(), kLargestMapFile);
    write_map(map);

    SubroutineMap table(map_path_);
    const std::shared_ptr<const SubroutineTable> current = table.current();
    // The table holds the whole file, so nothing near the bound is cut off.
    EXPECT_EQ(current->bytes().size(), map.size());
    // Probes the first, second, middle and last two counted entries.
    for (const int i : {1, 2, entries / 2, entries - 1, entries}) {
      SCOPED_TRACE("entry " + std::to_string(i));
      EXPECT_EQ(current->find(c.from_stem + std::to_string(i)), c.to_stem + std::to_string(i));
    }
    EXPECT_EQ(current->find(c.from_stem + std::to_string(entries + 1)), std::nullopt);
  }
}

TEST_F(SubroutineMapTest, SeesAMapSavedAgainWithinTheSameSecondAndSize) {
  struct Case {
    std::string name;
    FileStateSource source;
    bool rewrite_at_a_later_tick;
  };
  // Each case swaps 912 for 913 with no change in size. A trustworthy read answers from the table
  // while the file looks unchanged, so that case must move the change time. The other cases have
  // to see the change without that help.
  const Case cases[] = {
      {"real clock and times", {}, false},
      {"every read trustworthy", {far_future}, true},
      // Only the margin on the change time can tell these contents apart.
      {"frozen file times", {second_after_frozen_time, snapshot_with_frozen_times}, false},
      {"no file times", {far_future, snapshot_without_times}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_map(kTwoEntries);
    SubroutineMap map(map_path_, c.source);
    EXPECT_EQ(map.current()->find("12"), "912");

    std::string changed = kTwoEntries;
    changed.replace(changed.find("=912"), 4, "=913");
    if (c.rewrite_at_a_later_tick) {
      write_map_later(changed);
    } else {
      write_map(changed);
    }
    EXPECT_EQ(map.current()->find("12"), "913");

    changed.replace(changed.find("=913"), 4, "=914");
    // A rename changes which file the path names, which must be seen even when times and size
    // match.
    replace_map(changed);
    EXPECT_EQ(map.current()->find("12"), "914");

    // After removal, lookups give nothing; once the file is written again, the entry is back.
    fs::remove(map_path_);
    EXPECT_EQ(map.current()->find("12"), std::nullopt);
    write_map(kTwoEntries);
    EXPECT_EQ(map.current()->find("12"), "912");
  }
}

TEST_F(SubroutineMapTest, AnswersFromTheTableWhileTheFileLooksUnchanged) {
#ifdef _WIN32
  GTEST_SKIP() << "without file snapshots on Windows every lookup reads the file";
#endif
  // Frozen times that lie far back: an in-place change is invisible to the check, so the
  // lookup can only have come from the table. (Real file systems move the change time.)
  write_map(kTwoEntries);
  // The frozen times lie an hour before the clock, so the read is trusted. The in-place change
  // below keeps those times, so the old table keeps answering 912.
  SubroutineMap map(map_path_, {hour_after_frozen_time, snapshot_with_frozen_times});
  EXPECT_EQ(map.current()->find("12"), "912");
  std::string changed = kTwoEntries;
  changed.replace(changed.find("=912"), 4, "=913");
  write_map(changed);
  EXPECT_EQ(map.current()->find("12"), "912");
}

TEST_F(SubroutineMapTest, CurrentTableStaysTheSameExactlyWhileTheBytesDo) {
  std::string changed = kTwoEntries;
  changed.replace(changed.find("=912"), 4, "=913");
  struct Case {
    std::string_view name;
    std::int64_t (*clock)();
    std::function<void()> change;
    bool same_table;
  };
  // A table stays the same object exactly while the bytes do. A rewrite with the same bytes keeps
  // it even though the times moved. With far_past, no read is trusted, so a changed file always
  // yields a new table.
  const Case cases[] = {
      {"unchanged", far_future, [] {}, true},
      {"rewritten with the same bytes", far_future, [&] { write_map_later(kTwoEntries); }, true},
      {"changed in place", far_future, [&] { write_map_later(changed); }, false},
      {"replaced", far_future, [&] { replace_map(changed); }, false},
      {"removed", far_future, [&] { fs::remove(map_path_); }, false},
      {"changed, read too recently to be trusted", far_past, [&] { write_map(changed); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_map(kTwoEntries);
    SubroutineMap map(map_path_, {c.clock});
    const std::shared_ptr<const SubroutineTable> before = map.current();
    c.change();
    const std::shared_ptr<const SubroutineTable> after = map.current();
    EXPECT_EQ(before == after, c.same_table);
    // Whichever table is current must agree with reading the file directly.
    EXPECT_EQ(after->find("12"), lookup_subroutine("12", map_path_));
    // The earlier table still answers 912 after every change: the shared pointer keeps it alive,
    // and its contents never change.
    EXPECT_EQ(TableLookup(before).find_replacement("12"), "912");  // a table never changes
  }
}

// Builds maps that stress the rules: few distinct values, keys in several spellings and
// beyond anz, repeated keys, empty and over-long values, odd anz texts.
std::string random_map(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % n); };
  const auto random_text = [&](std::string_view alphabet) {
    // Lengths run from 0 to 11, so some values pass the 9-character cut.
    std::string text(pick(12), ' ');
    for (char& c : text) c = alphabet[pick(static_cast<int>(alphabet.size()))];
    return text;
  };
  // Counts that are empty, not a number, negative or trailed by text, plus some smaller and some
  // larger than the highest key.
  const std::string counts[] = {"", "0", "-1", "x", " 5x", "3", "6", "9", "12"};
  const std::string stems[] = {"sub", "SUB", "Sub", "sub0"};
  std::string map = "[Subroutines]\r\n";
  // One map in eight has no anz line at all.
  if (pick(8) != 0) map += "anz=" + counts[pick(9)] + "\r\n";
  for (const std::string_view section : {"TX8", "TX8D"}) {
    map += "[" + std::string(section) + "]\r\n";
    for (int entry = pick(12); entry > 0; --entry) {
      // TX8 values use only '1' and '2', the same letters as the probes, so lookups often hit
      // them.
      std::string value = random_text(section == "TX8" ? "12" : "A12");
      if (pick(5) == 0) value = "\"" + value + "\"";
      // Keys run from 1 to 11 in several spellings, so some lie beyond anz, repeat, or are
      // sub0-prefixed and do not count.
      map += stems[pick(4)] + std::to_string(1 + pick(11)) + "=" + value + "\r\n";
    }
  }
  return map;
}

TEST_F(SubroutineMapTest, AgreesWithReadingTheFileOverRandomRewrites) {
  // A fixed seed makes a failing round repeat.
  std::mt19937 random(20240611);
  // A real clock, one under which every read is trusted, and one under which none is.
  for (const auto clock : {wall_clock_ns, far_future, far_past}) {
    std::string text = random_map(random);
    write_map(text);
    SubroutineMap map(map_path_, {clock});
    for (int round = 0; round < 40; ++round) {
      // Changes the file in place at a later tick, replaces it by renaming, or leaves it
      // unchanged.
      switch (random() % 3) {
        case 0:
          text = random_map(random);
          write_map_later(text);
          break;
        case 1:
          text = random_map(random);
          replace_map(text);
          break;
        case 2:
          break;  // unchanged: the table answers again
      }
      SCOPED_TRACE("round " + std::to_string(round) + " of map:\n" + text);
      // Nine and ten ones probe both sides of the 9-character cut, and the random probes add texts
      // of up to 10 digits made of 1s and 2s.
      std::vector<std::string> probes = {"", "1", "2", "12", "111111111", "1111111111"};
      for (int i = 0; i < 10; ++i) {
        std::string digits(random() % 11, '1');
        for (char& c : digits) c = "12"[random() % 2];
        probes.push_back(digits);
      }
      for (const std::string& digits : probes)
        ASSERT_EQ(map.current()->find(digits), lookup_subroutine(digits, map_path_))
            << "digits '" << digits << "'";
    }
  }
}

}  // namespace
}  // namespace tx8conv
