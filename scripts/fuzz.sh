#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 10), seeded with the
# sample programs and the seed corpora kept in fuzz/corpus. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
dir=build/fuzz

CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX8CONV_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_targets

for target in convert_fuzz escapes_fuzz profile_fuzz number_fuzz batch_fuzz json_writer_fuzz; do
  corpus=$dir/corpus/$target
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$target" ] && cp fuzz/corpus/$target/* "$corpus/"
  case $target in
    convert_fuzz) for f in examples/*.CNC; do [ -e "$f" ] && { printf '\001'; cat "$f"; } >"$corpus/seed-$(basename "$f")"; done ;;
    profile_fuzz) for f in examples/*.INI; do [ -e "$f" ] && cp "$f" "$corpus/"; done ;;
  esac
  echo "== $target, $seconds s"
  log=$dir/$target.log
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$dir/" "$corpus" >"$log" 2>&1; then
    grep -E 'ERROR|invariant|SUMMARY|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
    exit 1
  fi
  grep -E 'stat::number_of_executed_units' "$log"
done
