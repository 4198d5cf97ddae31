// Stands in for the text editor in the tests of open_in_editor: writes its arguments and
// the folder it was started in, one per line, to "editor_probe.txt" in that folder.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  std::FILE* out = std::fopen("editor_probe.txt.part", "wb");
  if (!out) return 1;
  std::fprintf(out, "%s\n", folder);
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  // Renamed when complete, so that the test never reads half a file.
  return MoveFileA("editor_probe.txt.part", "editor_probe.txt") ? 0 : 1;
}
