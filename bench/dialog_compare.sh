#!/usr/bin/env bash
# Times a scripted run of the dialog program against the command line on the folder of
# bench/compare.sh: 10,000 programs of 2 to 20 KB written by the seeded generator. On Linux
# bench/qt_dialog_run (the Qt dialog on the offscreen platform: OK pressed, every box
# answered at once) runs against tx8conv; with WINDOWS=1 also bench/win32_dialog_run.exe
# against tx8conv.exe under Wine, in a Wine prefix of its own with the null display driver.
# Both sides convert the same folder with the same inputs (the map of 1,000 entries, M40
# and M41 removed, no prefix or suffix) into an emptied output folder, with nothing left
# for the kernel to write back from an earlier run. Prints the medians and the ratio of
# dialog to command line; the target is at most 1.2.
#
# Installs hyperfine when missing and builds what it needs (the GUI targets of build/release,
# scripts/build-windows.sh for Windows). Environment (all optional):
#   RUNS=5          timed runs per command on Linux
#   WINDOWS=0       1: also the Windows programs under Wine (slow: Wine's file work)
#   WINDOWS_RUNS=3  timed runs per command under Wine
#   SEED=1 FILES=10000
#   BENCH_DIR       scratch folder, /tmp/tx8conv-dialog-bench; removed at the end unless KEEP=1
#   BUILD_DIR       build folder, build/release
#   JOBS=2          parallel compile jobs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=${RUNS:-5}
windows=${WINDOWS:-0}
windows_runs=${WINDOWS_RUNS:-3}
seed=${SEED:-1}
files=${FILES:-10000}
bench=${BENCH_DIR:-/tmp/tx8conv-dialog-bench}
build=${BUILD_DIR:-build/release}
jobs=${JOBS:-2}

# The folder is named in hyperfine's command lines and in konvkonf.cfg (Windows-1252).
if [[ ! $bench =~ ^/[A-Za-z0-9/._-]+$ ]]; then
  echo "BENCH_DIR must be an absolute path of letters, digits and / . _ - only." >&2
  exit 2
fi
marker=$bench/.tx8conv-dialog-bench
if [ -e "$bench" ] && [ ! -f "$marker" ]; then
  echo "$bench exists and was not made by this script; set BENCH_DIR to another folder." >&2
  exit 2
fi

scripts/install-packages.sh hyperfine python3

# An existing build keeps its options; the dialog run needs the Qt program.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTX8CONV_BUILD_GUI=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTX8CONV_BUILD_GUI=ON \
    -DTX8CONV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tx8conv generate_programs qt_dialog_run -j "$jobs" >/dev/null
build_path=$(cd "$build" && pwd)
if [ "$windows" = 1 ]; then scripts/build-windows.sh >/dev/null; fi

rm -rf "$bench"
mkdir -p "$bench"
touch "$marker"
cleanup() {
  if [ "$windows" = 1 ]; then WINEPREFIX=$bench/wineprefix wineserver -k 2>/dev/null || true; fi
  [ "${KEEP:-0}" = 1 ] || rm -rf "$bench"
}
trap cleanup EXIT
data=$bench/data
out=$bench/out
results=$bench/results
mkdir -p "$results"
echo "Writing $files programs (seed $seed)" >&2
"$build_path/bench/generate_programs" --seed "$seed" --files "$files" --big-mb 1 --calls 1 \
  --map-entries 1000 "$data" >/dev/null
sync

# start_folder FOLDER SOURCE TARGET EOL: the dialog's start-up folder, with the map and the
# inputs of the run remembered in konvkonf.cfg.
start_folder() {
  mkdir -p "$1"
  cp "$data/Varsik.INI" "$1/"
  printf "[opt]$4IDD_KONVALT=%s$4IDD_KONVNEU=%s$4IDD_KONVDATEI=*.CNC$4IDD_KONVEXT=CN1$4" \
    "$2" "$3" >"$1/konvkonf.cfg"
  printf "IDD_KONVPRAEFIX=$4IDD_KONVSUFFIX=$4IDD_KONVM40M41=1$4" >>"$1/konvkonf.cfg"
}

# time_pair NAME RUNS FOLDER DIALOG COMMAND_LINE: times the two commands in FOLDER.
time_pair() {
  echo "Timing $1 (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  (cd "$3" && hyperfine -N --style basic --warmup 1 --runs "$2" \
    --prepare "sh -c 'rm -rf $out && sync && mkdir $out'" --export-json "$results/$1.json" \
    -n dialog "$4" -n "command line" "$5") >&2
}

start_folder "$bench/linux" "$data/folder" "$out" '\n'
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$bench/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
time_pair linux "$runs" "$bench/linux" "$build_path/bench/qt_dialog_run" \
  "$build_path/cli/tx8conv -s $data/folder -t $out -m *.CNC -e CN1 --prefix= --suffix= \
--remove-m40-m41 --map $bench/linux/Varsik.INI --missing skip -q"

if [ "$windows" = 1 ]; then
  export WINEPREFIX=$bench/wineprefix WINEARCH=win32 WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  timeout 300 wine wineboot -i </dev/null >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    </dev/null >/dev/null 2>&1
  wineserver -k
  timeout 60 wineserver -w || true
  wineserver -p >/dev/null 2>&1
  # hyperfine splits a command line as a shell does: Windows paths go in single quotes.
  windows_path() { printf 'Z:%s' "${1//\//\\}"; }
  start_folder "$bench/windows" "$(windows_path "$data/folder")" "$(windows_path "$out")" '\r\n'
  time_pair windows "$windows_runs" "$bench/windows" \
    "wine $root/build/windows/bench/win32_dialog_run.exe" \
    "wine $root/build/windows/cli/tx8conv.exe -s '$(windows_path "$data/folder")' \
-t '$(windows_path "$out")' -m *.CNC -e CN1 --prefix= --suffix= --remove-m40-m41 \
--map Varsik.INI --missing skip -q"
fi

python3 - "$results" "$files" <<'PYTHON'
import json, os, sys

results, files = sys.argv[1:3]
print(f"\nFolder of {files} programs, medians")
print("\n| toolkit | dialog s | command line s | dialog / command line | target ≤ 1.2 |")
print("|---|---:|---:|---:|---|")
for name, label in (("linux", "Qt (offscreen)"), ("windows", "Win32 under Wine")):
    path = os.path.join(results, name + ".json")
    if not os.path.exists(path):
        continue
    with open(path) as f:
        medians = {r["command"]: r["median"] for r in json.load(f)["results"]}
    ratio = medians["dialog"] / medians["command line"]
    print(f"| {label} | {medians['dialog']:.3f} | {medians['command line']:.3f} | {ratio:.2f} | "
          f"{'holds' if ratio <= 1.2 else 'misses'} |")
PYTHON
