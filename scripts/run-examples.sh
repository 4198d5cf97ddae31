#!/usr/bin/env bash
# Sets up, builds the command-line program and converts the sample programs of examples/
# into out/examples. FLANSCH.CNC lacks one value of its parting-off cycle; the answers come
# from standard input, so no terminal is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tx8conv -j "$(nproc)"

out=out/examples
rm -rf "$out"
mkdir -p "$(dirname "$out")"

# The questions come in the dialog's order: keep the material diameter shown, give the
# parting feed, keep the part length, speed, tool width and zero point shown.
status=0
build/release/cli/tx8conv \
  --source examples --target "$out" --mask '*.CNC' --ext CN1 \
  --map examples/Varsik.INI --prefix '%(10)' --suffix '' --remove-m40-m41 \
  --missing ask --report out/examples-protokoll.json \
  < <(printf '\n0.06\n\n\n\n\n') || status=$?

# The same run again with the answers of the record, asking nothing, and its page; then a
# check that finds every output current.
build/release/cli/tx8conv \
  --source examples --target "$out" --mask '*.CNC' --ext CN1 \
  --map examples/Varsik.INI --prefix '%(10)' --suffix '' --remove-m40-m41 \
  --missing ask --answers out/examples-protokoll.json --report out/examples-protokoll.html \
  -q </dev/null || status=$?
build/release/cli/tx8conv \
  --source examples --target "$out" --mask '*.CNC' --ext CN1 \
  --map examples/Varsik.INI --prefix '%(10)' --suffix '' --remove-m40-m41 \
  --check --answers out/examples-protokoll.json -q && echo "Alle Zieldateien sind aktuell."

echo
echo "Konvertierte Dateien in $out:"
ls -l "$out"
echo "Protokoll: out/examples-protokoll.json und out/examples-protokoll.html"
exit "$status"
