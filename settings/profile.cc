#include "settings/profile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "base/native_path.h"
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

std::string fold_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = fold_ascii(c);
  return folded;
}

const ProfileKey* find_key(const ProfileText& text, std::string_view section,
                           std::string_view key) {
  const auto found_section = text.sections.find(fold_name(section));
  if (found_section == text.sections.end()) return nullptr;
  const auto found_key = found_section->second.keys.find(fold_name(key));
  return found_key == found_section->second.keys.end() ? nullptr : &found_key->second;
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
  const std::string_view all = text.bytes;
  ProfileSection* current = nullptr;  // null before the first section and in a repeated one
  std::size_t begin = 0;
  while (begin < all.size()) {
    ProfileLine line;
    line.begin = begin;
    const std::size_t line_feed = all.find('\n', begin);
    if (line_feed == std::string_view::npos) {
      line.content_end = line.end = all.size();
    } else {
      line.end = line_feed + 1;
      line.content_end =
          line_feed > begin && all[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
    }
    const std::size_t index = text.lines.size();
    text.lines.push_back(line);
    begin = line.end;

    std::size_t content_begin = line.begin;
    if (index == 0 && all.starts_with(kUtf8ByteOrderMark))
      content_begin += kUtf8ByteOrderMark.size();
    const std::string_view content =
        trim_blanks(all.substr(content_begin, line.content_end - content_begin));
    if (content.empty() || content.front() == ';') continue;

    if (content.front() == '[') {
      const std::size_t close = content.find(']');
      if (close == std::string_view::npos) continue;
      const auto [entry, added] = text.sections.try_emplace(
          fold_name(trim_blanks(content.substr(1, close - 1))), ProfileSection{});
      current = added ? &entry->second : nullptr;
      if (current) current->header_line = current->last_key_line = index;
      continue;
    }

    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos || !current) continue;
    const std::string_view name = trim_blanks(content.substr(0, equals));
    if (name.empty()) continue;
    current->last_key_line = index;
    std::size_t value_begin = static_cast<std::size_t>(content.data() - all.data()) + equals + 1;
    while (value_begin < line.content_end && is_blank(all[value_begin])) ++value_begin;
    if (current->keys.try_emplace(fold_name(name), ProfileKey{index, value_begin}).second)
      current->key_names.emplace_back(name);
  }
  return text;
}

std::optional<std::string> read_profile_file(const std::string& path) {
  std::FILE* file = open_file(path, "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  // A folder opens on some systems but fails on the first read.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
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
    const std::size_t end = text.lines[found->line].content_end;
    value = trim_blanks(
        std::string_view(text.bytes).substr(found->value_begin, end - found->value_begin));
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

std::vector<std::string> profile_key_names(const ProfileText& text, std::string_view section) {
  const auto found = text.sections.find(fold_name(section));
  if (found == text.sections.end()) return {};
  return found->second.key_names;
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
  const auto found_section = text.sections.find(fold_name(section));
  if (found_section == text.sections.end()) {
    result = all;
    if (!result.empty() && result.back() != '\n') result += kLineEnd;
    result.append("[").append(section).append("]").append(kLineEnd);
    result.append(key).append("=").append(value).append(kLineEnd);
    return result;
  }
  const ProfileSection& target = found_section->second;
  const auto found_key = target.keys.find(fold_name(key));
  if (found_key != target.keys.end()) {
    const ProfileKey& existing = found_key->second;
    result = all.substr(0, existing.value_begin);
    result += value;
    result += all.substr(text.lines[existing.line].content_end);
    return result;
  }
  const ProfileLine& after = text.lines[target.last_key_line];
  result = all.substr(0, after.end);
  if (after.content_end == after.end) result += kLineEnd;
  result.append(key).append("=").append(value).append(kLineEnd);
  result += all.substr(after.end);
  return result;
}

std::string read_profile_string(std::string_view section, std::string_view key,
                                std::string_view default_value, std::size_t capacity,
                                const std::string& path) {
  return profile_string(parse_profile(read_profile_file(path).value_or("")), section, key,
                        default_value, capacity);
}

int read_profile_int(std::string_view section, std::string_view key, int default_value,
                     const std::string& path) {
  return profile_int(parse_profile(read_profile_file(path).value_or("")), section, key,
                     default_value);
}

ProfileWriteStatus stage_profile_write(std::string_view section, std::string_view key,
                                       std::string_view value, const std::string& path,
                                       StagedProfileWrite& staged) {
  if (!is_storable_name(section, "]\r\n") || !is_storable_key(key) ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return ProfileWriteStatus::kInvalidText;

  const fs::path target = write_target(path);
  std::optional<std::string> old_bytes = read_profile_file(from_path(target));
  std::error_code error;
  const fs::file_status old_status = fs::status(target, error);
  if (!old_bytes) {
    if (old_status.type() != fs::file_type::not_found) return ProfileWriteStatus::kUnreadable;
    old_bytes.emplace();
  }
  const std::string new_bytes = profile_with_value(parse_profile(*old_bytes), section, key, value);

  staged.target_path = from_path(target);
  staged.temporary_path.clear();
  if (new_bytes == *old_bytes) return ProfileWriteStatus::kWritten;
  const std::optional<fs::path> temporary = write_temporary_beside(target, new_bytes);
  if (!temporary) return ProfileWriteStatus::kWriteFailed;
  if (old_status.type() == fs::file_type::regular)
    fs::permissions(*temporary, old_status.permissions(), error);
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
