#include "settings/profile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "base/native_path.h"
#include "base/small_file.h"
#include "base/temporary_name.h"

namespace tx8conv {
namespace fs = std::filesystem;

namespace {

// Integers are read from the same 260-byte buffer that a text value would fill.
constexpr std::size_t kIntegerCapacity = 260;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares two names regardless of ASCII letter case: below 0, 0 or above 0.
int compare_names(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(fold_ascii(a[i]));
    const auto y = static_cast<unsigned char>(fold_ascii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A section's name: from its '[' to the first ']', which its header line holds.
std::string_view section_name(const ProfileText& text, const ProfileSection& section) {
  const std::string_view rest = std::string_view(text.bytes).substr(section.name_begin);
  return trim_blanks(rest.substr(0, rest.find(']')));
}

// A key's name as written.
std::string_view key_name(const ProfileText& text, const ProfileKey& key) {
  return std::string_view(text.bytes).substr(key.name_begin, key.name_end - key.name_begin);
}

// Where the line end of the line that holds `at` starts (CR LF or LF), or the file's end.
std::size_t content_end_after(std::string_view all, std::size_t at) {
  const std::size_t line_feed = all.find('\n', at);
  if (line_feed == std::string_view::npos) return all.size();
  return all[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
}

// The first byte of a key's value that is not blank, and the end of its line's content.
std::pair<std::size_t, std::size_t> value_range(const ProfileText& text, const ProfileKey& key) {
  const std::size_t content_end = content_end_after(text.bytes, key.name_end);
  std::size_t at = text.bytes.find('=', key.name_end) + 1;
  while (at < content_end && is_blank(text.bytes[at])) ++at;
  return {at, content_end};
}

// The first byte after the line end that starts at `content_end` (CR LF, LF or none).
std::size_t line_end(std::string_view all, std::size_t content_end) {
  if (content_end >= all.size()) return content_end;
  return content_end + (all[content_end] == '\r' ? 2 : 1);
}

// Calls on_header(name_begin, content_end) for every section header line of `all` (with the
// byte after its '['), and on_key(name_begin, name_end, content_end) for every key line (with
// its name's bytes), in file order; content_end is where the line's end starts.
template <typename OnHeader, typename OnKey>
void visit_lines(std::string_view all, OnHeader on_header, OnKey on_key) {
  std::size_t begin = 0;
  while (begin < all.size()) {
    const std::size_t line_feed = all.find('\n', begin);
    std::size_t content_end = all.size();
    if (line_feed != std::string_view::npos)
      content_end = line_feed > begin && all[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
    std::size_t content_begin = begin;
    if (begin == 0 && all.starts_with(kUtf8ByteOrderMark))
      content_begin += kUtf8ByteOrderMark.size();
    const std::string_view content =
        trim_blanks(all.substr(content_begin, content_end - content_begin));
    begin = line_feed == std::string_view::npos ? all.size() : line_feed + 1;
    if (content.empty() || content.front() == ';') continue;
    const auto content_at = static_cast<std::size_t>(content.data() - all.data());
    if (content.front() == '[') {
      if (content.find(']') != std::string_view::npos) on_header(content_at + 1, content_end);
      continue;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = trim_blanks(content.substr(0, equals));
    if (!name.empty()) on_key(content_at, content_at + name.size(), content_end);
  }
}

// Orders the sections by name and drops each repeated one, then orders the keys of every
// section by name; among equal names the earlier comes first, and so counts.
void index_names(ProfileText& text) {
  std::sort(text.sections.begin(), text.sections.end(),
            [&](const ProfileSection& a, const ProfileSection& b) {
              const int order = compare_names(section_name(text, a), section_name(text, b));
              return order != 0 ? order < 0 : a.name_begin < b.name_begin;
            });
  const auto repeated =
      std::unique(text.sections.begin(), text.sections.end(),
                  [&](const ProfileSection& a, const ProfileSection& b) {
                    return compare_names(section_name(text, a), section_name(text, b)) == 0;
                  });
  text.sections.erase(repeated, text.sections.end());
  for (const ProfileSection& section : text.sections) {
    std::sort(text.keys.begin() + static_cast<std::ptrdiff_t>(section.first_key),
              text.keys.begin() + static_cast<std::ptrdiff_t>(section.end_key),
              [&](const ProfileKey& a, const ProfileKey& b) {
                const int order = compare_names(key_name(text, a), key_name(text, b));
                return order != 0 ? order < 0 : a.name_begin < b.name_begin;
              });
  }
}

const ProfileSection* find_section(const ProfileText& text, std::string_view section) {
  const auto found = std::lower_bound(text.sections.begin(), text.sections.end(), section,
                                      [&](const ProfileSection& s, std::string_view name) {
                                        return compare_names(section_name(text, s), name) < 0;
                                      });
  if (found == text.sections.end() || compare_names(section_name(text, *found), section) != 0)
    return nullptr;
  return &*found;
}

const ProfileKey* find_key(const ProfileText& text, std::string_view section,
                           std::string_view key) {
  const ProfileSection* found_section = find_section(text, section);
  if (!found_section) return nullptr;
  const auto first = text.keys.begin() + static_cast<std::ptrdiff_t>(found_section->first_key);
  const auto last = text.keys.begin() + static_cast<std::ptrdiff_t>(found_section->end_key);
  const auto found =
      std::lower_bound(first, last, key, [&](const ProfileKey& k, std::string_view name) {
        return compare_names(key_name(text, k), name) < 0;
      });
  if (found == last || compare_names(key_name(text, *found), key) != 0) return nullptr;
  return &*found;
}

// A name must read back as itself: no line break, no blanks at its ends, nothing the
// reader would take for the end of the name.
bool is_storable_name(std::string_view name, std::string_view forbidden) {
  if (name != trim_blanks(name)) return false;
  return name.find_first_of(forbidden) == std::string_view::npos;
}

bool is_storable_key(std::string_view key) {
  return !key.empty() && key.front() != ';' && key.front() != '[' && is_storable_name(key, "=\r\n");
}

// The file a write replaces: a symbolic link is followed so that the link itself stays.
fs::path write_target(const std::string& path) {
  std::error_code error;
  const fs::path given = to_path(path);
  if (fs::is_symlink(given, error)) {
    fs::path resolved = fs::weakly_canonical(given, error);
    if (!error) return resolved;
  }
  return given;
}

// Creates a new, uniquely named file beside `target` and fills it with `bytes`. Returns its
// path, or nullopt (with nothing left behind) when that fails.
std::optional<fs::path> write_temporary_beside(const fs::path& target, std::string_view bytes) {
  std::FILE* file = nullptr;
  const std::string temporary = create_beside(from_path(target), [&](const std::string& path) {
    file = create_new_file(path);
    return file != nullptr;
  });
  if (temporary.empty()) return std::nullopt;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed && reveal_file(temporary)) return to_path(temporary);
  std::error_code error;
  fs::remove(to_path(temporary), error);
  return std::nullopt;
}

}  // namespace

ProfileText parse_profile(std::string bytes) {
  ProfileText text;
  text.bytes = std::move(bytes);
  // Counted first, so that the index takes exactly the room it needs and never the double
  // that growing it line by line could leave.
  std::size_t headers = 0, key_lines = 0;
  visit_lines(
      text.bytes, [&](std::size_t, std::size_t) { ++headers; },
      [&](std::size_t, std::size_t, std::size_t) { ++key_lines; });
  text.sections.reserve(headers);
  text.keys.reserve(key_lines);
  // Every header gets a section here; index_names drops the repeated ones, and so their
  // keys. Key lines before the first header belong to none.
  visit_lines(
      text.bytes,
      [&](std::size_t name_begin, std::size_t content_end) {
        text.sections.push_back({name_begin, text.keys.size(), text.keys.size(), content_end});
      },
      [&](std::size_t name_begin, std::size_t name_end, std::size_t content_end) {
        if (text.sections.empty()) return;
        text.keys.push_back({name_begin, name_end});
        text.sections.back().end_key = text.keys.size();
        text.sections.back().insert_after = content_end;
      });
  index_names(text);
  return text;
}

bool profile_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

std::string profile_string(const ProfileText& text, std::string_view section, std::string_view key,
                           std::string_view default_value, std::size_t capacity) {
  std::string_view value = default_value;
  if (const ProfileKey* found = find_key(text, section, key)) {
    const auto [begin, end] = value_range(text, *found);
    value = trim_blanks(std::string_view(text.bytes).substr(begin, end - begin));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
  }
  // Callers get a terminated text, as from a character buffer: it ends at a zero byte.
  value = value.substr(0, value.find('\0'));
  const std::size_t limit = capacity == 0 ? 0 : capacity - 1;
  return std::string(value.substr(0, limit));
}

int profile_int(const ProfileText& text, std::string_view section, std::string_view key,
                int default_value) {
  return parse_profile_int(profile_string(text, section, key, "", kIntegerCapacity), default_value);
}

std::vector<std::string_view> profile_key_names(const ProfileText& text, std::string_view section) {
  const ProfileSection* found = find_section(text, section);
  if (!found) return {};
  // The keys are ordered by name: the first of each run of equal names counts.
  std::vector<ProfileKey> counting;
  for (std::size_t i = found->first_key; i < found->end_key; ++i) {
    const ProfileKey& key = text.keys[i];
    if (counting.empty() ||
        compare_names(key_name(text, counting.back()), key_name(text, key)) != 0)
      counting.push_back(key);
  }
  std::sort(counting.begin(), counting.end(),
            [](const ProfileKey& a, const ProfileKey& b) { return a.name_begin < b.name_begin; });
  std::vector<std::string_view> names;
  names.reserve(counting.size());
  for (const ProfileKey& key : counting) names.push_back(key_name(text, key));
  return names;
}

int parse_profile_int(std::string_view text, int default_value) {
  std::size_t i = 0;
  while (i < text.size() && (is_blank(text[i]) || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return default_value;
  // Accumulating stops once past every int, so any number of digits is safe.
  constexpr std::int64_t kBeyondInt = std::int64_t{std::numeric_limits<int>::max()} + 2;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (magnitude < kBeyondInt) magnitude = magnitude * 10 + (text[i] - '0');
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return default_value;
  return static_cast<int>(value);
}

std::string profile_with_value(const ProfileText& text, std::string_view section,
                               std::string_view key, std::string_view value) {
  const std::string_view all = text.bytes;
  std::string result;
  const ProfileSection* target = find_section(text, section);
  if (!target) {
    result = all;
    if (!result.empty() && result.back() != '\n') result += kLineEnd;
    result.append("[").append(section).append("]").append(kLineEnd);
    result.append(key).append("=").append(value).append(kLineEnd);
    return result;
  }
  if (const ProfileKey* existing = find_key(text, section, key)) {
    const auto [begin, end] = value_range(text, *existing);
    result = all.substr(0, begin);
    result += value;
    result += all.substr(end);
    return result;
  }
  const std::size_t after = line_end(all, target->insert_after);
  result = all.substr(0, after);
  if (after == target->insert_after) result += kLineEnd;
  result.append(key).append("=").append(value).append(kLineEnd);
  result += all.substr(after);
  return result;
}

std::string read_profile_string(std::string_view section, std::string_view key,
                                std::string_view default_value, std::size_t capacity,
                                const std::string& path) {
  return profile_string(parse_profile(read_small_file(path, kLargestProfileFile).bytes), section,
                        key, default_value, capacity);
}

int read_profile_int(std::string_view section, std::string_view key, int default_value,
                     const std::string& path) {
  return profile_int(parse_profile(read_small_file(path, kLargestProfileFile).bytes), section, key,
                     default_value);
}

ProfileWriteStatus stage_profile_write(std::string_view section, std::string_view key,
                                       std::string_view value, const std::string& path,
                                       StagedProfileWrite& staged) {
  if (!is_storable_name(section, "]\r\n") || !is_storable_key(key) ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return ProfileWriteStatus::kInvalidText;

  const fs::path target = write_target(path);
  // A file that cannot be read whole would lose its other contents.
  SmallFile old_file = read_small_file(from_path(target), kLargestProfileFile);
  if (old_file.status != SmallFileStatus::kRead && old_file.status != SmallFileStatus::kMissing)
    return ProfileWriteStatus::kUnreadable;
  const ProfileText old_text = parse_profile(std::move(old_file.bytes));
  const std::string new_bytes = profile_with_value(old_text, section, key, value);

  staged.target_path = from_path(target);
  staged.temporary_path.clear();
  if (new_bytes == old_text.bytes) return ProfileWriteStatus::kWritten;
  const std::optional<fs::path> temporary = write_temporary_beside(target, new_bytes);
  if (!temporary) return ProfileWriteStatus::kWriteFailed;
  std::error_code error;
  if (old_file.status == SmallFileStatus::kRead)
    fs::permissions(*temporary, fs::status(target, error).permissions(), error);
  staged.temporary_path = from_path(*temporary);
  return ProfileWriteStatus::kWritten;
}

ProfileWriteStatus commit_profile_write(const StagedProfileWrite& staged) {
  if (staged.temporary_path.empty()) return ProfileWriteStatus::kWritten;
  std::error_code error;
  fs::rename(to_path(staged.temporary_path), to_path(staged.target_path), error);
  if (!error) return ProfileWriteStatus::kWritten;
  fs::remove(to_path(staged.temporary_path), error);
  return ProfileWriteStatus::kWriteFailed;
}

ProfileWriteStatus write_profile_string(std::string_view section, std::string_view key,
                                        std::string_view value, const std::string& path) {
  StagedProfileWrite staged;
  const ProfileWriteStatus status = stage_profile_write(section, key, value, path, staged);
  if (status != ProfileWriteStatus::kWritten) return status;
  return commit_profile_write(staged);
}

}  // namespace tx8conv
