// Profile files: INI-style text files of [section] lines and key=value lines, read and
// written one value at a time.
//
// Readers never fail: a missing or unreadable file, a missing section and a missing key
// all give the caller's default. Every value handed out is cut to capacity - 1 bytes, as
// if copied into a caller's buffer of `capacity` bytes with its terminator. Bytes pass
// through unchanged; the files hold single-byte Windows-1252 text.
//
// A file is read only when it is a regular file of at most kLargestProfileFile bytes (see
// base/small_file.h); anything else, a FIFO or /dev/zero say, reads like an unreadable
// file and is never written. Callers that must tell the user why a file was not read
// read it themselves with read_small_file.
//
// The files are written by hand in Windows text editors, so the reader takes them as such
// people write them:
//  - lines end with CR LF or LF; a UTF-8 byte-order mark at the start is skipped;
//  - a section starts with a line "[name]"; anything after the ']' is ignored, and a line
//    that starts with '[' but has no ']' is neither a section nor a key;
//  - a key line is "name=value"; a line without '=' or with an empty name is ignored, as
//    are key lines before the first section;
//  - lines whose first non-blank character is ';' are comments; a ';' later in a line is
//    part of the value ("a=1 ; x" has the value "1 ; x");
//  - blanks (space, tab, CR, VT, FF) around section names, key names and values are
//    dropped; a value then enclosed in double quotes loses that one pair of quotes;
//  - section and key names match regardless of ASCII letter case; other bytes match
//    exactly;
//  - when a section name occurs twice, only the first such section counts (keys under the
//    later header are invisible); when a key occurs twice in a section, the first counts.
//
// A write changes exactly one line of the file or adds lines, and keeps every other byte:
//  - an existing key keeps its line, its spelling and its line end; only the text from the
//    first non-blank after '=' to the line end is replaced by the new value;
//  - a new key goes right after the last key line of its section (after the header when the
//    section has none); a new section goes at the end of the file;
//  - added lines end with CR LF; a last line without a line end gets a CR LF when something
//    is added after it;
//  - the value is stored verbatim, so one with blanks at either end or enclosed in quotes
//    reads back changed, as on Windows;
//  - writing a value the key already holds leaves the file untouched;
//  - the file is replaced atomically: the new contents go to a temporary file in the same
//    folder, which is then renamed over the old file (keeping its permissions; a symbolic
//    link is followed, not replaced). A crash at any moment leaves the old file or the new
//    one, never a mixture, though it may leave a stray temporary file.
// A file that exists but cannot be read is never written: its contents would be lost.
#ifndef TX8CONV_SETTINGS_PROFILE_H_
#define TX8CONV_SETTINGS_PROFILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tx8conv {

// No profile file is read or written beyond this size. A hand-written subroutine map holds
// two lines of at most about 25 bytes per entry, so this allows over 80,000 entries,
// far more than a lathe has subroutines; the options file holds seven short values. The
// bound keeps a file that is no profile at all (a log, a disk image) from costing
// seconds and a multiple of its size in memory.
inline constexpr std::size_t kLargestProfileFile = std::size_t{4} << 20;

// A key line, by where its name lies in the file's bytes.
struct ProfileKey {
  std::size_t name_begin = 0;  // its name's bytes: the first of its line that is not blank
  std::size_t name_end = 0;    // and the last before '=' that is not blank, plus one
};

// The first section of one name.
struct ProfileSection {
  std::size_t name_begin = 0;  // the byte after its '['
  std::size_t first_key = 0;   // its keys are ProfileText::keys[first_key, end_key)
  std::size_t end_key = 0;
  std::size_t insert_after = 0;  // content end of its last key line, else of its header
};

// The parsed contents of a profile file: its bytes and, as offsets into them, 32 bytes per
// section header and 16 per key line, so that a file costs memory of the order of its size
// however many lines it has.
struct ProfileText {
  std::string bytes;
  std::vector<ProfileSection> sections;  // the first of each name, by case-folded name
  // By section; within a section by case-folded name, an earlier one first (only the first
  // of a name counts). Keys under a repeated header are among them but in no section.
  std::vector<ProfileKey> keys;
};

// Splits `bytes` into lines and indexes its sections and keys.
ProfileText parse_profile(std::string bytes);

// True when two section or key names are equal regardless of ASCII letter case.
bool profile_names_equal(std::string_view a, std::string_view b);

// The value of `key` in `section`, cut to capacity - 1 bytes; `default_value` (cut the
// same way) when the section or key is missing. An empty value is not missing.
std::string profile_string(const ProfileText& text, std::string_view section, std::string_view key,
                           std::string_view default_value, std::size_t capacity);

// The value of `key` in `section` read with capacity 260 and converted by
// parse_profile_int.
int profile_int(const ProfileText& text, std::string_view section, std::string_view key,
                int default_value);

// The names of the keys that count in `section`, as written, in file order; they point
// into `text`.
std::vector<std::string_view> profile_key_names(const ProfileText& text, std::string_view section);

// The leading decimal integer of `text` as scanf's "%d" reads it: white space, an optional
// sign, digits, then anything. Returns `default_value` when the text holds no such integer
// or when it lies outside the range of a 32-bit int.
int parse_profile_int(std::string_view text, int default_value);

// The file contents after setting `key` in `section` to `value` (see the rules above).
std::string profile_with_value(const ProfileText& text, std::string_view section,
                               std::string_view key, std::string_view value);

// Reading the file at `path` and profile_string in one.
std::string read_profile_string(std::string_view section, std::string_view key,
                                std::string_view default_value, std::size_t capacity,
                                const std::string& path);

// Reading the file at `path` and profile_int in one.
int read_profile_int(std::string_view section, std::string_view key, int default_value,
                     const std::string& path);

enum class ProfileWriteStatus {
  kWritten,      // the file holds the value (also when it held it already)
  kInvalidText,  // the section, key or value cannot be stored as one line of the file
  kUnreadable,   // the file exists but cannot be read, so it was left alone
  kWriteFailed,  // the temporary file could not be written or renamed; the file is as it was
};

// A write prepared up to the point of replacing the file.
struct StagedProfileWrite {
  std::string temporary_path;  // empty when the file already holds the value
  std::string target_path;
};

// The first step of a write: puts the new contents in a temporary file beside the target.
// Returns kWritten and fills `staged`, or a failure with nothing left behind.
ProfileWriteStatus stage_profile_write(std::string_view section, std::string_view key,
                                       std::string_view value, const std::string& path,
                                       StagedProfileWrite& staged);

// The second step of a write: renames the temporary file over the target. Returns kWritten,
// or kWriteFailed after removing the temporary file.
ProfileWriteStatus commit_profile_write(const StagedProfileWrite& staged);

// Sets `key` in `section` of the file at `path` to `value`, creating the file or section
// when needed. Callers may ignore the status: a failed write leaves the file as it was.
ProfileWriteStatus write_profile_string(std::string_view section, std::string_view key,
                                        std::string_view value, const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_SETTINGS_PROFILE_H_
