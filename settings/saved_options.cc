/*
 * Reads and writes the remembered dialog inputs in section "opt" of the options file, converting
 * each text between UTF-8 and Windows-1252. Loading parses the file once and looks up every key,
 * falling back to the member initialisers of a default SavedOptions. Saving runs in a fixed order:
 * convert and check the four exact fields first, then check that the existing file would load,
 * then write each key through write_profile_string and decode the prefix and suffix for the run.
 * stored_text is the shared step that converts a text and cuts it to the field's length.
 */
#include "settings/saved_options.h"

#include <array>

#include "settings/cp1252.h"
#include "settings/escapes.h"
#include "settings/profile.h"

namespace tx8conv {

namespace {

constexpr std::string_view kSection = "opt";
constexpr std::string_view kSourceKey = "IDD_KONVALT";
constexpr std::string_view kTargetKey = "IDD_KONVNEU";
constexpr std::string_view kMaskKey = "IDD_KONVDATEI";
constexpr std::string_view kExtensionKey = "IDD_KONVEXT";
constexpr std::string_view kPrefixKey = "IDD_KONVPRAEFIX";
constexpr std::string_view kSuffixKey = "IDD_KONVSUFFIX";
constexpr std::string_view kRemoveM40M41Key = "IDD_KONVM40M41";
constexpr std::string_view kRecordKey = "Protokoll";

// The dialog's fields hold 259 characters; Windows-1252 has one byte per character.
constexpr std::size_t kTextCapacity = 260;

// A field's text as the file holds it: Windows-1252, cut to the field's length.
struct StoredText {
  // At most kTextCapacity - 1 bytes, one per kept character.
  std::string bytes;
  bool exact = true;  // false: a kept character had no byte and is stored as '?'
};

// Cuts before judging exactness: for 258 'a' plus a character with no byte, the 259 kept bytes end
// before the first unconvertible position, so exact stays true.
StoredText stored_text(std::string_view utf8) {
  Cp1252Text converted = utf8_to_cp1252(utf8);
  StoredText stored;
  if (converted.bytes.size() > kTextCapacity - 1) converted.bytes.resize(kTextCapacity - 1);
  // Read before the move below empties converted.bytes.
  stored.exact = converted.first_unconvertible >= converted.bytes.size();
  stored.bytes = std::move(converted.bytes);
  return stored;
}

// A text that must be stored exactly, with the article and name of its field for messages.
struct ExactField {
  std::string_view key;
  std::string_view field_name;
  // Points into the caller's SavedOptions, so it is valid only during one save call.
  const std::string* text;
};

}  // namespace

// The file is read once; when its status is not kRead every lookup gives its default.
LoadedOptions load_saved_options(const std::string& options_path) {
  SmallFile file = read_small_file(options_path, kLargestOptionsFile);
  LoadedOptions loaded;
  loaded.file = file.status;
  const ProfileText text = parse_profile(std::move(file.bytes));
  // A default SavedOptions supplies the first-start values, so they are kept only in the struct's
  // initialisers.
  const SavedOptions defaults;
  const auto read_text = [&](std::string_view key, const std::string& default_value) {
    return cp1252_to_utf8(profile_string(text, kSection, key, default_value, kTextCapacity));
  };
  SavedOptions& options = loaded.options;
  options.source_folder = read_text(kSourceKey, defaults.source_folder);
  options.target_folder = read_text(kTargetKey, defaults.target_folder);
  options.file_mask = read_text(kMaskKey, defaults.file_mask);
  options.extension = read_text(kExtensionKey, defaults.extension);
  options.prefix = read_text(kPrefixKey, defaults.prefix);
  options.suffix = read_text(kSuffixKey, defaults.suffix);
  // Default 1 makes a missing or non-numeric value switch removal on; only a value read as 0
  // clears it.
  options.remove_m40_m41 = profile_int(text, kSection, kRemoveM40M41Key, 1) != 0;
  options.record = read_text(kRecordKey, defaults.record);
  return loaded;
}

SaveResult save_saved_options(const std::string& options_path, const SavedOptions& options) {
  SaveResult result;
  const std::array<ExactField, 4> exact_fields = {{
      {kSourceKey, "Das Quellverzeichnis", &options.source_folder},
      {kTargetKey, "Das Zielverzeichnis", &options.target_folder},
      {kMaskKey, "Die Dateimaske", &options.file_mask},
      {kExtensionKey, "Die Dateierweiterung", &options.extension},
  }};
  // Holds the converted bytes so that no key is written until all four have passed the check.
  std::array<std::string, 4> exact_bytes;
  for (std::size_t i = 0; i < exact_fields.size(); ++i) {
    StoredText stored = stored_text(*exact_fields[i].text);
    if (!stored.exact) {
      result.status = SaveStatus::kFieldNotStorable;
      result.message = std::string(exact_fields[i].field_name) +
                       " enthält Zeichen, die nicht gespeichert werden können.\n"
                       "Bitte überprüfen Sie die Angaben.";
      // Returns before reading or writing the file and before decoding, so the prefix and suffix
      // bytes stay empty.
      return result;
    }
    exact_bytes[i] = std::move(stored.bytes);
  }

  // A file that loading refuses would keep what it holds beyond the seven values, and be
  // refused again at the next start: it is left alone.
  const SmallFileStatus old_file = read_small_file(options_path, kLargestOptionsFile).status;
  const bool loadable = old_file == SmallFileStatus::kRead || old_file == SmallFileStatus::kMissing;
  // Starts false for a file that would not load, so the result is kWriteFailed even though no
  // write is tried.
  bool all_written = loadable;
  const auto write = [&](std::string_view key, std::string_view value) {
    // Decoding below still runs, so the run gets its prefix and suffix even when nothing is
    // written.
    if (!loadable) return;
    if (write_profile_string(kSection, key, value, options_path) != ProfileWriteStatus::kWritten)
      all_written = false;
  };
  const auto decode_for_run = [](const StoredText& stored) {
    // An inexact text gives no bytes, just as invalid escape notation does.
    return stored.exact ? decode_escapes(stored.bytes) : std::string();
  };
  // Prefix and suffix are stored even when inexact, with '?' in place of each character that has
  // no byte.
  const StoredText prefix = stored_text(options.prefix);
  write(kPrefixKey, prefix.bytes);
  result.prefix_bytes = decode_for_run(prefix);
  const StoredText suffix = stored_text(options.suffix);
  write(kSuffixKey, suffix.bytes);
  result.suffix_bytes = decode_for_run(suffix);
  // Writes the four exact fields after the prefix and suffix, keeping the key order that the
  // header gives.
  for (std::size_t i = 0; i < exact_fields.size(); ++i) write(exact_fields[i].key, exact_bytes[i]);
  write(kRemoveM40M41Key, options.remove_m40_m41 ? "1" : "0");
  // One failed key is enough; keys already written stay in the file.
  if (!all_written) result.status = SaveStatus::kWriteFailed;
  return result;
}

}  // namespace tx8conv
