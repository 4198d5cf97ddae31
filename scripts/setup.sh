#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Quiet when everything is present; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh \
  build-essential cmake ninja-build pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev rapidjson-dev libssl-dev \
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core librsvg2-bin \
  clang libclang-rt-14-dev \
  locales bash-completion \
  chromium
# Runs the tests as processors without AVX-512 or AVX2 (scripts/test-other-processors.sh).
scripts/install-packages.sh qemu-user

# The number tests prove that a German numeric locale changes nothing.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
fi
