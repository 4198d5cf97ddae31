// The subroutine map of a run: the TX8D replacement of a TX8 subroutine number, from the
// profile file that the user keeps ("Varsik.INI").
//
// Every answer is the one that reading the file anew for the lookup would give:
// n = "anz" of section "Subroutines" (0 when missing or not a number); for i = 1 to n the
// "TX8" value of key "sub<i>" (empty when missing, cut to 9 bytes) is compared exactly with
// the digits; the first equal entry gives its "TX8D" value (cut to 9 bytes), or nothing when
// that is empty. A missing key reads as empty, so an empty digit text (an 'A' without a
// number) matches the first entry up to n that has no "TX8" key. A missing or unreadable map
// file maps nothing, and so does anything that is not a regular file within kLargestMapFile.
//
// Reading the file for every entry of every lookup would cost thousands of reads per call,
// so the map is parsed into a table once and the file is checked before each lookup:
//  1. The file's device, inode, size, modification time and status-change time (ctime),
//     to the nanosecond, are taken. When they equal those recorded with the table, and the
//     table is trustworthy (3.), the table answers.
//  2. Otherwise the file is read again, and parsed again only when its bytes changed.
//  3. The table is trustworthy when the file's ctime lay more than kRacyMarginSeconds
//     before the wall-clock time taken just before the read, and the file looked the same
//     before and after the read. Else the table serves this lookup only, and the next one
//     reads the file again.
// This is exact because the system sets a file's ctime to its current time on every change
// of the file's contents (and metadata), and no program can set it back:
//  - a file changed in place after the read gets a ctime after the read, which differs from
//    a recorded ctime that lies more than the margin before the read (the margin also covers
//    file systems with coarse times, such as FAT's two seconds, and a coarse kernel clock;
//    on a network share it assumes the server's clock agrees with ours within the margin);
//  - a file put in its place (renamed over it, or written after deleting it) is another
//    inode: it shows another inode number or device, or, when it reuses the number of the
//    old file, which existed at the read, it was created after the read, with a later ctime;
//  - a change during the read shows as a difference between the states before and after it,
//    or as a ctime within the margin.
// So a map saved again within the same second with the same size is still seen: its ctime
// lies within the margin, and every lookup reads it anew until it has aged past it. Where
// the identity and times cannot be had (and on file systems that keep no ctime, which shows
// as 0) the file is read for every lookup.
//
// The parsed table is immutable and shared: the conversion of a file looks up in the table
// of one moment (RunMapLookup below), and threads that convert files ahead of a run look up
// in a table the run handed them; the run takes their work only while its own map still
// answers with that very table (SubroutineMap::current).
#ifndef TX8CONV_ENGINE_SUBROUTINE_MAP_H_
#define TX8CONV_ENGINE_SUBROUTINE_MAP_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_state.h"
#include "engine/scanner.h"
#include "settings/profile.h"

namespace tx8conv {

inline constexpr std::int64_t kRacyMarginSeconds = 3;

// A map file is read only when it is a regular file of at most this many bytes (see
// settings/profile.h for the reasons), so that a FIFO in its place cannot hang a run nor a
// link to /dev/zero exhaust its memory. Anything else maps nothing, like a missing file.
inline constexpr std::size_t kLargestMapFile = kLargestProfileFile;

// What tells one state of a file from another.
struct FileSnapshot {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // since 1970
  std::int64_t changed_ns = 0;   // ctime, since 1970
  bool operator==(const FileSnapshot&) const = default;
};

// The snapshot of the file at `path` (links followed), or nullopt when it cannot be had.
std::optional<FileSnapshot> take_file_snapshot(const std::string& path);

// Nanoseconds since 1970 by the system's wall clock.
std::int64_t wall_clock_ns();

// Where a SubroutineMap takes the time and the file's state from. Tests replace them to
// make reads trustworthy or not, or to mimic a file system with coarse times.
struct FileStateSource {
  std::int64_t (*wall_clock_ns)() = tx8conv::wall_clock_ns;
  std::optional<FileSnapshot> (*take_snapshot)(const std::string& path) = take_file_snapshot;
};

// The replacement of `digits` found the plain way the map is defined: the file is read for
// every value the lookup needs. SubroutineMap gives the same answers from a cached table;
// this one is the measure it is tested and timed against.
std::optional<std::string> lookup_subroutine(std::string_view digits, const std::string& map_path);

// The answers of one state of the map file, parsed once.
class SubroutineTable {
 public:
  // The table of the map file whose bytes are `bytes` ("" for a missing file).
  explicit SubroutineTable(std::string bytes);

  // The "TX8D" value of the first entry whose "TX8" value equals `digits`, or nullopt. The
  // text lives in the table (which never changes) for as long as the table does.
  std::optional<std::string_view> find(std::string_view digits) const;
  // The bytes the table was parsed from.
  const std::string& bytes() const { return bytes_; }

 private:
  // A slot of the open-addressed table of entries. A lookup probes the slots one after
  // the other from the one its key picks, in a table of a power of two of slots at most a
  // quarter full (half full for a map too large for the processor's caches, where a probe
  // costs a miss either way and the table's memory counts): no division and no node to
  // follow, which a lookup of every call in a program would feel. The keys are texts of at
  // most 9 bytes, mostly digits: the first 8 bytes are one number and the ninth is kept
  // beside it, so that, with its length, a text is found without a comparison of texts.
  // The entry's "TX8D" value is in the slot too, so that a lookup reads one slot, and the
  // table holds nothing else per entry: the map's values are read with room for
  // kLongestValue bytes.
  static constexpr std::size_t kLongestValue = 9;
  struct Slot {
    std::uint64_t key = 0;    // the first 8 bytes of the entry's "TX8" value
    std::uint8_t ninth = 0;   // its ninth byte, 0 when it is shorter
    std::uint8_t length = 0;  // its length
    bool used = false;        // false: the slot is empty
    std::uint8_t to_length = 0;
    std::array<char, kLongestValue> to{};
  };
  // Beyond this many slots the table outgrows the processor's caches.
  static constexpr std::size_t kCachedSlots = std::size_t{1} << 16;

  // Adds an entry unless one with its "TX8" value is there already (the first one counts).
  void add(std::string_view from, std::string_view to);
  // The slot that holds `text`, or the empty slot where it would go.
  std::size_t slot_of(std::string_view text) const;
  // The first 8 bytes of `text` as one number.
  static std::uint64_t key(std::string_view text);

  std::string bytes_;
  std::vector<Slot> slots_;
};

// Looks subroutine numbers up in one fixed table, without looking at any file.
class TableLookup final : public SubroutineLookup {
 public:
  explicit TableLookup(std::shared_ptr<const SubroutineTable> table) : table_(std::move(table)) {}
  // The text lives in the table, which this lookup keeps alive.
  std::optional<std::string_view> find_replacement(std::string_view digits) override {
    return table_->find(digits);
  }

 private:
  std::shared_ptr<const SubroutineTable> table_;
};

// The tables of the map file at one path, each for the file as it was at one moment.
class SubroutineMap {
 public:
  explicit SubroutineMap(std::string map_path, FileStateSource state_source = {});

  // The table that answers for the file as it is now (checked as described above). The same
  // table object comes back for as long as every check finds the file's bytes unchanged,
  // so comparing two results tells whether lookups between them would all have answered
  // alike.
  std::shared_ptr<const SubroutineTable> current();

 private:
  // Brings the table up to date with the file (see the scheme above).
  void refresh();

  std::string map_path_;
  FileStateSource state_source_;
  std::optional<FileSnapshot> trusted_snapshot_;  // the file as read, when trustworthy
  std::shared_ptr<const SubroutineTable> table_;  // null until the first refresh
};

// The map as the conversion of a run looks it up, one file after the other, and the user's
// answers to requests for missing values, which pass through it.
//
// A lookup must answer from the map as it is at the lookup's moment. Within a file, only
// two things order the lookups with what the user sees and does: the start of the file
// (its progress line) and the questions the file asks. Between two such points the user
// cannot tell when a lookup happened, and the conversion may take no time at all; so the
// lookups of each such stretch answer from the map as it was at the stretch's start, as a
// conversion that ran at that instant would. The map is therefore taken anew when a file
// starts and after every answer, and between them a lookup needs no system call.
class RunMapLookup final : public SubroutineLookup, public MissingParameterRequest {
 public:
  // `user` answers the requests; both must outlive this object.
  RunMapLookup(SubroutineMap& map, MissingParameterRequest& user);

  // Takes the map as it is now, for a file that starts.
  void start_file() { table_ = map_.current(); }
  // The table the lookups answer from.
  const std::shared_ptr<const SubroutineTable>& table() const { return table_; }
  // The text lives in the table taken last, which start_file and an answer replace (and
  // may free): the caller uses it before either can happen.
  std::optional<std::string_view> find_replacement(std::string_view digits) override {
    return table_->find(digits);
  }
  // Asks the user, then takes the map as it is after the answer.
  void request_missing_parameters(PartingParameters& parting) override;

 private:
  SubroutineMap& map_;
  MissingParameterRequest& user_;
  std::shared_ptr<const SubroutineTable> table_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_SUBROUTINE_MAP_H_
