/*
 * Builds the table of entries that a settings reader is tested against. Each case gives a name,
 * the status that read_small_file must report, a reason to skip (empty when the case runs here)
 * and a function that makes the entry at a given path. A test makes each case at a fresh path and
 * reads it. entry_state describes an entry without opening anything but a regular file, so it can
 * check that reading changed nothing.
 */
#include "base/settings_file_cases.h"

#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

// Writes `bytes` as the whole file at `path`.
void write_bytes(const fs::path& path, std::string_view bytes) {
  // The temporary stream creates or truncates the file; a failure to write goes unreported.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Why a file without read permission cannot be made unreadable here; empty where it can.
std::string unreadable_by_permission() {
#ifdef _WIN32
  return "Windows grants reading regardless of these permission bits";
#else
  return geteuid() == 0 ? "root reads files without read permission" : "";
#endif
}

}  // namespace

std::vector<SettingsFileCase> settings_file_cases(std::string_view contents,
                                                  std::string_view padding_line,
                                                  std::size_t largest_size) {
  // With the 10-byte contents "[s]\r\nk=v\r\n", a 7-byte padding line and a bound of 64, padding
  // grows the text to 66 bytes, and the resize then cuts it to 65, exactly one byte over.
  std::string oversized(contents);
  while (oversized.size() <= largest_size) oversized += padding_line;
  oversized.resize(largest_size + 1);
  const std::string usable(contents);

  // The lambdas capture copies of the text, so they stay valid after the caller's string_view is
  // gone.
  std::vector<SettingsFileCase> cases = {
      {"a usable file", SmallFileStatus::kRead, "",
       [usable](const fs::path& p) { write_bytes(p, usable); }},
      {"a file one byte over the bound", SmallFileStatus::kTooLarge, "",
       [oversized](const fs::path& p) { write_bytes(p, oversized); }},
      {"a folder", SmallFileStatus::kNotAFile, "",
       [](const fs::path& p) { fs::create_directory(p); }},
      {"a missing name", SmallFileStatus::kMissing, "", [](const fs::path&) {}},
  };
#ifndef _WIN32
  // Windows has no FIFO, /dev or /proc, and its links need rights that tests lack.
  cases.push_back({"a FIFO, which blocks a reader until a writer comes", SmallFileStatus::kNotAFile,
                   "", [](const fs::path& p) { mkfifo(p.c_str(), 0644); }});
  cases.push_back({"a link to /dev/zero, which never ends", SmallFileStatus::kNotAFile, "",
                   [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }});
  // Reading a process's memory at address 0 fails with EIO, for root too.
  cases.push_back({"a link to /proc/self/mem, whose reading fails", SmallFileStatus::kUnreadable,
                   "", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }});
  // The target "gone" is relative, so it resolves next to the link and names nothing.
  cases.push_back({"a link to nothing", SmallFileStatus::kMissing, "",
                   [](const fs::path& p) { fs::create_symlink("gone", p); }});
#endif
  // This case is added on every platform; on Windows and for root it carries a reason, so the test
  // skips it.
  cases.push_back({"a file without read permission", SmallFileStatus::kUnreadable,
                   unreadable_by_permission(), [usable](const fs::path& p) {
                     write_bytes(p, usable);
                     // Permissions are removed only after writing, which itself needs them.
                     fs::permissions(p, fs::perms::none);
                   }});
  return cases;
}

std::string entry_state(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // symlink_status does not follow the link, so the link is described by its target text and never
  // opened.
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path, error).string();
  if (fs::is_directory(status)) return "folder";
  // An entry that is neither a folder nor a regular file, such as a FIFO, is only named and is
  // never opened.
  if (!fs::is_regular_file(status)) return fs::exists(status) ? "other" : "missing";
  std::ifstream in(path, std::ios::binary);
  return "file of " + std::to_string(fs::file_size(path, error)) +
         " bytes: " + std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tx8conv
