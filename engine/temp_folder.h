// A fresh folder under the system's temporary folder for tests, fuzz targets and
// benchmarks, removed with its contents at the end.
#ifndef TX8CONV_ENGINE_TEMP_FOLDER_H_
#define TX8CONV_ENGINE_TEMP_FOLDER_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace tx8conv {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `relative` inside the folder, as a string.
  std::string operator/(std::string_view relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_TEMP_FOLDER_H_
