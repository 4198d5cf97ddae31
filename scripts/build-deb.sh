#!/usr/bin/env bash
# Builds the Debian package of tx8conv into build/deb and prints its path as the last line:
# both programs, the menu entry with its icon, the manual pages, the bash completion and the
# sample programs; the dependencies come from the binaries (dpkg-shlibdeps). Installs the
# Debian packages it needs when they are missing; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/install-packages.sh dpkg-dev file

dir=build/deb
# Debian's build flags with all its hardening (also immediate binding) and the source paths
# mapped away; CMake reads no CPPFLAGS, so they go with the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Stated in full: the folder may have been configured otherwise before.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTX8CONV_BUILD_TESTS=OFF -DTX8CONV_BUILD_GUI=ON -DTX8CONV_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/*.deb
