#!/usr/bin/env bash
# Cross-builds the Windows programs tx8conv.exe and tx8conv-gui.exe (32-bit, statically
# linked) and their tests into build/windows, with MinGW-w64. Installs the Debian packages
# it needs when they are missing; quiet when everything is present; safe to run again.
#
#   scripts/build-windows.sh            configure and build
#   scripts/build-windows.sh package    also make the ZIP for the shop (build/windows/*.zip)
set -euo pipefail
cd "$(dirname "$0")/.."

# librsvg2-bin and icoutils render the programs' icon.
scripts/install-packages.sh cmake ninja-build g++-mingw-w64-i686-posix googletest libcli11-dev \
  nlohmann-json3-dev rapidjson-dev \
  librsvg2-bin icoutils

dir=build/windows
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake >/dev/null
cmake --build "$dir" -j "$(nproc)"
if [ "${1:-}" = package ]; then
  (cd "$dir" && cpack -G ZIP >/dev/null)
  ls "$dir"/*.zip
fi
