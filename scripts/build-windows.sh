#!/usr/bin/env bash
# Cross-builds the Windows programs tx8conv.exe and tx8conv-gui.exe (32-bit, statically
# linked) and their tests into build/windows, with MinGW-w64. Installs the Debian packages
# it needs when they are missing; quiet when everything is present; safe to run again.
#
#   scripts/build-windows.sh            configure and build
#   scripts/build-windows.sh package    also make the ZIP for the shop (build/windows/*.zip)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++-mingw-w64-i686-posix googletest libcli11-dev)

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq </dev/null >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

dir=build/windows
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake >/dev/null
cmake --build "$dir" -j "$(nproc)"
if [ "${1:-}" = package ]; then
  (cd "$dir" && cpack -G ZIP >/dev/null)
  ls "$dir"/*.zip
fi
