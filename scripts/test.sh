#!/usr/bin/env bash
# Sets up, builds and runs the whole suite: an optimised build and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded engine tests under
# ThreadSanitizer, the fuzz targets for a few seconds each, the Debian package installed and
# tried, and the Windows programs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
for variant in release asan; do
  dir=build/$variant
  case $variant in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DTX8CONV_SANITIZE=OFF) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX8CONV_SANITIZE=ON) ;;
  esac
  # Stated in full: another script may have configured the same folder otherwise.
  flags+=(-DTX8CONV_BUILD_TESTS=ON -DTX8CONV_BUILD_GUI=ON)
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
done
# The chunk index and conversion as processors without AVX-512 or AVX2, under qemu-user.
scripts/test-other-processors.sh build/release
# The engine's threads under ThreadSanitizer: the batch run's workers that convert files
# ahead, and the differential runs of the batch with and without them. Address space
# randomisation off, which some kernels' layouts need for it.
tsan=build/tsan
cmake -S . -B $tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX8CONV_SANITIZE=OFF \
  -DTX8CONV_BUILD_TESTS=ON -DTX8CONV_BUILD_GUI=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
tsan_tests=(batch_test files_ahead_test ordered_workers_test batch_differential_test)
cmake --build $tsan -j "$jobs" --target "${tsan_tests[@]}"
for test in "${tsan_tests[@]}"; do
  TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R $tsan/engine/$test
done
# The fuzz targets run briefly; scripts/fuzz.sh 600 is the long run.
scripts/fuzz.sh 10
# The Debian package: built, installed with apt-get, tried and removed again.
scripts/test-package.sh
# The Windows programs, cross-built and tested under Wine.
scripts/test-windows.sh
echo "All tests passed (release, sanitizers, other processors, fuzz, the Debian package and" \
  "Windows builds)."
