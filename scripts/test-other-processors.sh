#!/usr/bin/env bash
# Runs the chunk index and conversion tests, and a short differential run of the command
# line, as processors that lack this machine's widest instruction sets, under Debian's
# qemu-user: Haswell (AVX2, no AVX-512) and Nehalem (SSE2, no AVX2). Each must pick the
# classifier of its model, and convert every program byte for byte as the machine itself
# does. The AVX-512 classifier runs only natively: the script says whether this machine
# tested it. Usage: scripts/test-other-processors.sh [BUILD_DIR], default build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The CPUID bits that QEMU's translator cannot give are switched off, so that it prints no
# warnings into the programs' output.
declare -A models=(
  [AVX2]="Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-invpcid,-rtm"
  [SSE2]="Nehalem"
)

native=$("$build/engine/chunk_index_test" --gtest_filter='*ChoosesTheWidestClassifierOnce' |
  sed -n 's/^chosen classifier: //p')
echo "This machine's classifier: $native"
if [ "$native" != "AVX-512" ]; then
  echo "The AVX-512 classifier is not tested here: this processor lacks AVX-512 (F, BW, VBMI)."
fi

# Programs of every kind, converted natively as the reference.
"$build/bench/generate_programs" --seed 7 --big-mb 2 --files 150 --calls 3000 --map-entries 200 \
  "$work/data" >/dev/null
convert() {  # runner..., then target folder
  local target=${*: -1}
  mkdir -p "$target"
  for set in big folder calls; do
    mkdir -p "$target/$set"
    (cd "$work" && "${@:1:$#-1}" "$build/cli/tx8conv" -s "$work/data/$set" -t "$target/$set" \
      -m '*.CNC' -e CN1 --prefix '%' --suffix 'M30' --map "$work/data/Varsik.INI" \
      --missing skip -q) || [ $? -eq 1 ]  # programs that lack cycle values are skipped
  done
}
convert env "$work/native"

for expected in "${!models[@]}"; do
  cpu=${models[$expected]}
  echo "== as ${cpu%%,*} (expects $expected)"
  run=(qemu-x86_64 -cpu "$cpu")
  TX8CONV_EXPECTED_CLASSIFIER=$expected "${run[@]}" "$build/engine/chunk_index_test" \
    --gtest_brief=1 | grep -E 'chosen classifier|SKIPPED|PASSED|FAILED'
  "${run[@]}" "$build/engine/convert_test" --gtest_brief=1 | tail -n 1
  "${run[@]}" "$build/engine/scanner_test" --gtest_brief=1 | tail -n 1
  convert "${run[@]}" "$work/$expected"
  diff -r "$work/native" "$work/$expected"
  echo "The command line converted $(find "$work/$expected" -type f | wc -l) programs as natively."
done
