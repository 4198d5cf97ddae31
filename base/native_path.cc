/*
 * Gives paths as UTF-8 text to the platform's file system. On Linux the bytes go straight to fopen
 * and open; on Windows each path is widened to UTF-16 for _wfopen, CreateFileW and
 * SetFileAttributesW, and names coming back are narrowed to UTF-8 again. create_new_file and
 * reveal_file are used in order: create the file only if the name is free, write it, then reveal
 * it before it gets its final name.
 */
#include "base/native_path.h"

#include <fcntl.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>

#include "base/temporary_name.h"
#endif

namespace tx8conv {

bool ends_with_separator(std::string_view path) {
  return !path.empty() && kPathSeparators.find(path.back()) != std::string_view::npos;
}

// For example, folder "out" and name "A.CNC" give "out/A.CNC", while "out/" gives the same without
// a doubled separator; on Windows "out/" also counts as ending with one, and the joined separator
// is a backslash.
std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!ends_with_separator(folder)) path += kPathSeparator;
  path += name;
  return path;
}

// The error_code overload makes a missing or inaccessible path give false instead of throwing.
bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(to_path(path), error);
}

#ifdef _WIN32

namespace {

// UTF-8 to UTF-16; without MB_ERR_INVALID_CHARS, bad sequences become U+FFFD.
std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call, with no buffer, returns the number of UTF-16 units needed; the second call
  // fills the string sized to it.
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string utf8(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()),
                      nullptr, nullptr);
  return utf8;
}

}  // namespace

std::filesystem::path to_path(std::string_view utf8) { return std::filesystem::path(widen(utf8)); }

std::string from_path(const std::filesystem::path& path) { return narrow(path.native()); }

std::FILE* open_file(const std::string& path, const char* mode) {
  return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

std::FILE* create_new_file(const std::string& path) {
  // Shared for reading only: no other process deletes or renames it while it is written.
  const HANDLE handle =
      CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Only an existing name becomes EEXIST, the value callers test for; every other failure is
    // reported as EACCES.
    errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return nullptr;
  }
  // After this succeeds, the descriptor owns the handle, so a later _close also closes it; only on
  // failure is the handle closed directly.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) _close(fd);
  return file;
}

bool reveal_file(const std::string& path) {
  return SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

#else

std::filesystem::path to_path(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string from_path(const std::filesystem::path& path) { return path.string(); }

std::FILE* open_file(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::FILE* create_new_file(const std::string& path) {
  // O_EXCL with O_CREAT fails with EEXIST when the name exists, even as a link, and O_CLOEXEC
  // keeps the descriptor out of child processes; the umask trims 0666.
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  hold_temporary(fd);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

// There are no attributes to clear here, so revealing always succeeds.
bool reveal_file(const std::string&) { return true; }

#endif

}  // namespace tx8conv
