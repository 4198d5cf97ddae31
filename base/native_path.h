// Paths are UTF-8 text everywhere in the program, on every platform; they meet the file
// system only through these functions.
//
// On Linux a path goes to the system as its bytes. On Windows the file system speaks
// UTF-16, and MinGW's std::filesystem would read a narrow string in the C library's code
// page but give names back in UTF-8, so a name with an umlaut would not survive the round
// trip; these functions convert explicitly instead. A text that is not well-formed UTF-8
// converts with U+FFFD in place of each bad sequence: it then names no file and fails to
// open, where a conversion inside std::filesystem would throw.
#ifndef TX8CONV_BASE_NATIVE_PATH_H_
#define TX8CONV_BASE_NATIVE_PATH_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tx8conv {

// The folder separator of the platform, and every character that separates folders there.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// True when `path` ends with a folder separator.
bool ends_with_separator(std::string_view path);

// `folder` and `name` joined with a separator, unless `folder` already ends with one.
std::string join_path(std::string_view folder, std::string_view name);

// True when `path` names a regular file (after following links).
bool is_regular_file(const std::string& path);

// The file-system path named by the UTF-8 text `utf8`.
std::filesystem::path to_path(std::string_view utf8);

// `path` as UTF-8 text.
std::string from_path(const std::filesystem::path& path);

// Opens the file at `path` as std::fopen does with `mode` ("rb", "wb", ...), or returns null.
std::FILE* open_file(const std::string& path, const char* mode);

// Creates the temporary file at `path` (base/temporary_name.h) for binary writing only if
// nothing has that name yet. Returns null when it exists (errno EEXIST) or cannot be
// created. On Windows the file is hidden and marked temporary until reveal_file.
std::FILE* create_new_file(const std::string& path);

// Makes a file made by create_new_file an ordinary one, before it gets its final name.
// Returns false when that failed.
bool reveal_file(const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_NATIVE_PATH_H_
