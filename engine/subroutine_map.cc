#include "engine/subroutine_map.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "base/small_file.h"
#include "settings/profile.h"

#ifdef __linux__
#include <sys/stat.h>
#endif

namespace tx8conv {

namespace {

constexpr std::string_view kCountSection = "Subroutines";
constexpr std::string_view kCountKey = "anz";
constexpr std::string_view kFromSection = "TX8";
constexpr std::string_view kToSection = "TX8D";
constexpr std::string_view kEntryKeyStem = "sub";
// Map values are read into buffers of 10 bytes: 9 characters and the terminator.
constexpr std::size_t kValueCapacity = 10;
constexpr std::int64_t kRacyMarginNs = kRacyMarginSeconds * 1'000'000'000;

std::string entry_key(int index) { return std::string(kEntryKeyStem) + std::to_string(index); }

// The i of a key name that the lookup would form as "sub<i>" for some i in 1..count.
std::optional<int> entry_index(std::string_view name, int count) {
  if (name.size() <= kEntryKeyStem.size() ||
      !profile_names_equal(name.substr(0, kEntryKeyStem.size()), kEntryKeyStem))
    return std::nullopt;
  const std::string_view digits = name.substr(kEntryKeyStem.size());
  if (digits.front() == '0' || digits.size() > 10) return std::nullopt;
  std::int64_t index = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + (c - '0');
  }
  if (index > count) return std::nullopt;
  return static_cast<int>(index);
}

// The entries of the map in `text` with a "TX8" key, each with its number and its "TX8"
// value, in the order of their numbers. All others read as empty, so of them only the first
// can ever match (the empty digit text): it is added too. This keeps a huge "anz" cheap.
std::vector<std::pair<int, std::string>> entries_by_number(const ProfileText& text) {
  std::vector<std::pair<int, std::string>> entries;
  const int count = profile_int(text, kCountSection, kCountKey, 0);
  if (count <= 0) return entries;
  const std::vector<std::string_view> names = profile_key_names(text, kFromSection);
  entries.reserve(names.size() + 1);
  for (const std::string_view name : names) {
    if (const std::optional<int> index = entry_index(name, count)) {
      entries.emplace_back(
          *index, profile_string(text, kFromSection, entry_key(*index), "", kValueCapacity));
    }
  }
  std::sort(entries.begin(), entries.end());
  int first_without_key = 1;
  for (const auto& entry : entries) {
    if (entry.first != first_without_key) break;
    ++first_without_key;
  }
  if (first_without_key <= count) entries.emplace_back(first_without_key, "");
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

std::optional<FileSnapshot> take_file_snapshot(const std::string& path) {
#ifdef __linux__
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return FileSnapshot{
      static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
      static_cast<std::int64_t>(status.st_size), ns(status.st_mtim), ns(status.st_ctim)};
#else
  // Without the file's identity and ctime nothing is cached: every lookup reads the file.
  (void)path;
  return std::nullopt;
#endif
}

std::int64_t wall_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

SubroutineTable::SubroutineTable(std::string bytes) {
  ProfileText text = parse_profile(std::move(bytes));
  const std::vector<std::pair<int, std::string>> entries = entries_by_number(text);
  std::size_t slots = 16;
  while (slots < 4 * entries.size() && (slots < kCachedSlots || slots < 2 * entries.size()))
    slots *= 2;
  slots_.resize(slots);
  // The lookup stops at the first equal value: the entry that comes first counts.
  for (const auto& [index, from] : entries)
    add(from, profile_string(text, kToSection, entry_key(index), "", kValueCapacity));
  bytes_ = std::move(text.bytes);
}

void SubroutineTable::add(std::string_view from, std::string_view to) {
  static_assert(kValueCapacity - 1 == kLongestValue);
  const std::size_t at = slot_of(from);
  if (slots_[at].used) return;
  Slot& slot = slots_[at];
  slot.key = key(from);
  slot.ninth = from.size() > 8 ? static_cast<std::uint8_t>(from[8]) : 0;
  slot.length = static_cast<std::uint8_t>(from.size());
  slot.used = true;
  slot.to_length = static_cast<std::uint8_t>(to.copy(slot.to.data(), slot.to.size()));
}

std::uint64_t SubroutineTable::key(std::string_view text) {
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i)
    k |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return k;
}

std::size_t SubroutineTable::slot_of(std::string_view text) const {
  const std::uint64_t text_key = key(text);
  const auto ninth = text.size() > 8 ? static_cast<std::uint8_t>(text[8]) : std::uint8_t{0};
  // Spreads the bits (the finishing step of MurmurHash3), since a probe starts at the low
  // ones.
  std::uint64_t start = text_key ^ text.size();
  start ^= start >> 33;
  start *= 0xff51afd7ed558ccdu;
  start ^= start >> 33;
  std::size_t at = start & (slots_.size() - 1);
  for (; slots_[at].used; at = (at + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[at];
    if (slot.key == text_key && slot.length == text.size() && slot.ninth == ninth) break;
  }
  return at;
}

std::optional<std::string_view> SubroutineTable::find(std::string_view digits) const {
  const Slot& slot = slots_[slot_of(digits)];
  if (slot.to_length == 0) return std::nullopt;  // an empty slot, or an empty value
  return std::string_view(slot.to.data(), slot.to_length);
}

SubroutineMap::SubroutineMap(std::string map_path, FileStateSource state_source)
    : map_path_(std::move(map_path)), state_source_(state_source) {}

std::shared_ptr<const SubroutineTable> SubroutineMap::current() {
  refresh();
  return table_;
}

void SubroutineMap::refresh() {
  const auto take_snapshot = state_source_.take_snapshot;
  if (trusted_snapshot_ && take_snapshot(map_path_) == trusted_snapshot_) return;

  const std::int64_t read_started = state_source_.wall_clock_ns();
  const std::optional<FileSnapshot> before = take_snapshot(map_path_);
  std::string bytes = read_small_file(map_path_, kLargestMapFile).bytes;
  const std::optional<FileSnapshot> after = take_snapshot(map_path_);
  // A ctime of 0 comes from a file system that keeps none, which proves nothing.
  const bool trustworthy = before && before == after && before->changed_ns != 0 &&
                           before->changed_ns < read_started - kRacyMarginNs;
  trusted_snapshot_ = trustworthy ? before : std::nullopt;

  if (!table_ || table_->bytes() != bytes)
    table_ = std::make_shared<const SubroutineTable>(std::move(bytes));
}

RunMapLookup::RunMapLookup(SubroutineMap& map, MissingParameterRequest& user)
    : map_(map), user_(user), table_(map.current()) {}

void RunMapLookup::request_missing_parameters(PartingParameters& parting) {
  user_.request_missing_parameters(parting);
  table_ = map_.current();
}

std::optional<std::string> lookup_subroutine(std::string_view digits, const std::string& map_path) {
  const int count = read_profile_int(kCountSection, kCountKey, 0, map_path);
  for (int i = 1; i <= count; ++i) {
    const std::string key = std::string(kEntryKeyStem) + std::to_string(i);
    if (read_profile_string(kFromSection, key, "", kValueCapacity, map_path) != digits) continue;
    std::string replacement = read_profile_string(kToSection, key, "", kValueCapacity, map_path);
    if (replacement.empty()) return std::nullopt;
    return replacement;
  }
  return std::nullopt;
}

}  // namespace tx8conv
