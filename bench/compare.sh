#!/usr/bin/env bash
# Times the whole tx8conv process against the machine's own file copy (cp) and against a
# trusted converter that only rewrites line ends (unix2dos -n), on data that the seeded
# generator bench/generate_programs writes anew on every run:
#   big     one program of 100 MB with blocks of every kind, one subroutine call in about
#           20 lines
#   folder  10,000 programs of 2 to 20 KB
#   calls   100,000 subroutine calls
# Each is converted with a map of 1,000 entries that names every call, with a map file that
# does not exist, and with an existing map that maps nothing.
# Beside them runs the floor: the file work of tx8conv without the conversion
# (bench/file_work_floor: the same reads, output files and map checks, on one thread), so
# the table tells what the conversion itself costs. tx8conv converts the files of a folder
# ahead on worker threads, one per processor; the floor, and a single file, use one thread.
# The folder is also converted with a record of the run (--report as JSON and as a page)
# and checked against outputs that are current (--check), beside the run without a record;
# the JSON record's target is taken from runs that alternate with the run without one,
# round by round. The big program's page is measured once for its size.
# Prints the medians, MB/s (10^6 bytes of input per second), the ratios to cp and unix2dos,
# the peak resident memory of tx8conv, and whether each target holds.
#
# Installs hyperfine, unix2dos, GNU time and the build tools when missing, builds the
# Release tx8conv (or reuses the build), and needs a few minutes on an idle machine.
# Environment (all optional):
#   RUNS=5        timed runs per command (the small calls program gets four times as many)
#   SEED=1        seed of the data
#   BENCH_DIR     scratch folder, /tmp/tx8conv-bench; removed at the end unless KEEP=1
#                 (an existing folder is used only when an earlier run made it)
#   BUILD_DIR     build folder, build/release
#   JOBS=2        parallel compile jobs
#   BIG_MB=100 FILES=10000 CALLS=100000 MAP_ENTRIES=1000   smaller data for a quick try
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
seed=${SEED:-1}
bench=${BENCH_DIR:-/tmp/tx8conv-bench}
build=${BUILD_DIR:-build/release}
jobs=${JOBS:-2}
big_mb=${BIG_MB:-100}
files=${FILES:-10000}
calls=${CALLS:-100000}
map_entries=${MAP_ENTRIES:-1000}

# The folder is named inside hyperfine's command lines, which are split at blanks.
case $bench in
  /*) ;;
  *) echo "BENCH_DIR must be an absolute path." >&2; exit 2 ;;
esac
if [[ $bench =~ [[:space:]\'\"\\] ]]; then
  echo "BENCH_DIR must not hold blanks, quotes or backslashes." >&2
  exit 2
fi
# The folder is emptied: it must be one that this script made.
marker=$bench/.tx8conv-bench
if [ -e "$bench" ] && [ ! -f "$marker" ]; then
  echo "$bench exists and was not made by this script; set BENCH_DIR to another folder." >&2
  exit 2
fi

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# --- Tools -----------------------------------------------------------------------------
install_missing() {
  scripts/install-packages.sh hyperfine dos2unix time python3 cmake ninja-build \
    build-essential libcli11-dev libbenchmark-dev
}

# --- Build -----------------------------------------------------------------------------
# An existing build keeps its options (a test build must keep its tests); only the build
# type is set. A new one gets the lean Release configuration.
build_tools() {
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTX8CONV_BUILD_GUI=OFF \
      -DTX8CONV_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target tx8conv generate_programs file_work_floor -j "$jobs" >/dev/null
}

# --- Timing ----------------------------------------------------------------------------
# Sets tx8conv_argv to a run from $1 into $2 with the map $3; nothing comes from a saved
# options file, every option is given.
tx8conv_arguments() {
  tx8conv_argv=("$tx8conv" -s "$1" -t "$2" -m '*.CNC' -e CN1 --prefix '' --suffix ''
    --remove-m40-m41 --map "$3" --missing skip -q)
}

# The same run as one command line for hyperfine, which splits it as a shell would.
tx8conv_command() {
  tx8conv_arguments "$@"
  printf '%q ' "${tx8conv_argv[@]}"
}

# Runs tx8conv once as the benchmark will, under GNU time, and checks that it converted
# every file: set name $1, source $2, map $3, expected number of outputs $4.
measure_memory() {
  local name=$1 expected=$4
  rm -rf "$out"
  mkdir "$out"
  tx8conv_arguments "$2" "$out/t" "$3"
  if ! (cd "$bench/cwd" && /usr/bin/time -f %M -o "$results/memory-$name" \
    "${tx8conv_argv[@]}" </dev/null 2>"$results/stderr-$name"); then
    echo "tx8conv failed on the $name data:" >&2
    cat "$results/stderr-$name" >&2
    exit 1
  fi
  local count
  count=$(find "$out/t" -type f | wc -l)
  if [ "$count" -ne "$expected" ]; then
    echo "tx8conv wrote $count files for the $name data, expected $expected." >&2
    exit 1
  fi
}

# Checks that exactly $1 calls of the converted calls program carry a mapped number: the
# map's replacements have five digits starting with 9, the program's own numbers fewer.
expect_mapped_calls() {
  local mapped
  mapped=$(grep -cE ' A9[0-9]{4}.?$' "$out/t/CALLS.CN1" || true)
  if [ "$mapped" -ne "$1" ]; then
    echo "The calls program has $mapped mapped calls, expected $1." >&2
    exit 1
  fi
}

# Waits until the map files are older than the margin within which tx8conv reads a map
# anew for every call (a map saved seconds ago may still be changing), as maps in use are.
# The empty map is written last.
wait_for_settled_map() {
  local age
  age=$(($(date +%s) - $(stat -c %Z "$empty_map")))
  [ "$age" -ge 5 ] || sleep $((5 - age))
}

# The floor command for the programs in $1. tx8conv checks the map once for every file, when
# the file starts.
floor_command() {
  local checks
  checks=$(find "$1" -maxdepth 1 -name '*.CNC' | wc -l)
  printf '%q ' "$floor" -s "$1" -t "$out/t" --map "$map" --map-checks "$checks"
}

# Times the commands "name=command" that follow the set name $1 and the number of runs
# $2 with hyperfine; every run starts with an empty output folder and with no data left
# for the kernel to write back, so that no run pays for the writing of an earlier one.
time_set() {
  local name=$1 set_runs=$2
  shift 2
  local args=()
  for named in "$@"; do
    args+=(-n "${named%%=*}" "${named#*=}")
  done
  echo "Timing $name (load average $(load_average))" >&2
  (cd "$bench/cwd" && hyperfine -N --style basic --warmup 1 --runs "$set_runs" \
    --prepare "sh -c 'rm -rf $out && sync && mkdir $out'" \
    --export-json "$results/$name.json" "${args[@]}") >&2
}

# Times the commands "name=command" $3 and $4 alternately, one run of each per round, for
# $2 rounds (the first of a round alternates too), with the same preparation as time_set.
# Their ratio is then taken round by round: a machine whose speed drifts between blocks of
# runs moves both times of a round alike. Each run's result goes to $results/$1-ROUND-NAME.json.
time_alternately() {
  local name=$1 rounds=$2 first=$3 second=$4 round named
  echo "Timing $name alternately, $rounds rounds (load average $(load_average))" >&2
  for ((round = 0; round < rounds; round++)); do
    local order=("$first" "$second")
    if ((round % 2 == 1)); then order=("$second" "$first"); fi
    for named in "${order[@]}"; do
      (cd "$bench/cwd" && hyperfine -N --style none --runs 1 \
        --prepare "sh -c 'rm -rf $out && sync && mkdir $out'" \
        --export-json "$results/$name-$round-${named%%=*}.json" \
        -n "${named%%=*}" "${named#*=}") >/dev/null
    done
  done
}

install_missing
start_load=$(load_average)
echo "Load average at the start: $start_load" >&2
build_tools
build_path=$(cd "$build" && pwd)
tx8conv=$build_path/cli/tx8conv
generator=$build_path/bench/generate_programs
floor=$build_path/bench/file_work_floor

rm -rf "$bench"
mkdir -p "$bench"
touch "$marker"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$bench"' EXIT
data=$bench/data
results=$bench/results
out=$bench/out
mkdir -p "$data" "$results" "$bench/cwd"  # cwd: a current folder without konvkonf.cfg
echo "Writing the data (seed $seed)" >&2
"$generator" --seed "$seed" --big-mb "$big_mb" --files "$files" --calls "$calls" \
  --map-entries "$map_entries" "$data"
sync  # the data on disk before anything is timed

map=$data/Varsik.INI
no_map=$data/no-such-map.INI
# A map that exists and maps nothing: it costs the same check per call as the full map,
# so against it the mapped run shows what the lookups themselves cost.
empty_map=$data/empty-map.INI
printf '[Subroutines]\r\nanz=0\r\n' >"$empty_map"
u2d_folder=$bench/unix2dos-folder.sh
# unix2dos takes many pairs of files at once; an even count per call keeps pairs together.
cat >"$u2d_folder" <<'EOF'
mkdir "$2" && cd "$1" && for f in *; do printf '%s\n%s\n' "$f" "$2/$f"; done |
  xargs -d '\n' -n 500 -x unix2dos -q -n
EOF

measure_memory big "$data/big" "$map" 1
measure_memory folder "$data/folder" "$map" "$files"
wait_for_settled_map
measure_memory calls "$data/calls" "$map" 1
expect_mapped_calls "$calls"
measure_memory calls-unmapped "$data/calls" "$no_map" 1
expect_mapped_calls 0

time_set big "$runs" \
  "tx8conv=$(tx8conv_command "$data/big" "$out/t" "$map")" \
  "tx8conv-unmapped=$(tx8conv_command "$data/big" "$out/t" "$no_map")" \
  "tx8conv-empty-map=$(tx8conv_command "$data/big" "$out/t" "$empty_map")" \
  "floor=$(floor_command "$data/big")" \
  "cp=cp $data/big/BIG.CNC $out/BIG.CN1" \
  "unix2dos=unix2dos -q -n $data/big/BIG.CNC $out/BIG.CN1"
time_set folder "$runs" \
  "tx8conv=$(tx8conv_command "$data/folder" "$out/t" "$map")" \
  "tx8conv-unmapped=$(tx8conv_command "$data/folder" "$out/t" "$no_map")" \
  "tx8conv-empty-map=$(tx8conv_command "$data/folder" "$out/t" "$empty_map")" \
  "floor=$(floor_command "$data/folder")" \
  "cp=cp -r $data/folder $out/t" \
  "unix2dos=sh $u2d_folder $data/folder $out/t"
time_set calls $((runs * 4)) \
  "tx8conv=$(tx8conv_command "$data/calls" "$out/t" "$map")" \
  "tx8conv-unmapped=$(tx8conv_command "$data/calls" "$out/t" "$no_map")" \
  "tx8conv-empty-map=$(tx8conv_command "$data/calls" "$out/t" "$empty_map")" \
  "cp=cp $data/calls/CALLS.CNC $out/CALLS.CN1" \
  "unix2dos=unix2dos -q -n $data/calls/CALLS.CNC $out/CALLS.CN1"

# The record's costs, beside the same run without one; the check compares with outputs that
# are current, converted before the timing into a folder that the runs leave alone.
checked=$bench/checked
tx8conv_arguments "$data/folder" "$checked" "$map"
(cd "$bench/cwd" && "${tx8conv_argv[@]}" </dev/null)
time_set record "$runs" \
  "tx8conv=$(tx8conv_command "$data/folder" "$out/t" "$map")" \
  "json=$(tx8conv_command "$data/folder" "$out/t" "$map") --report $out/record.json" \
  "html=$(tx8conv_command "$data/folder" "$out/t" "$map") --report $out/record.html" \
  "check=$(tx8conv_command "$data/folder" "$checked" "$map") --check"
record_rounds=$((2 * runs + 1))
time_alternately record-alternating "$record_rounds" \
  "tx8conv=$(tx8conv_command "$data/folder" "$out/t" "$map")" \
  "json=$(tx8conv_command "$data/folder" "$out/t" "$map") --report $out/record.json"
tx8conv_arguments "$data/big" "$out/t" "$map"
(cd "$bench/cwd" && "${tx8conv_argv[@]}" --report "$results/big.html" </dev/null)

python3 - "$data" "$results" "$start_load" "$(load_average)" "$seed" "$runs" "$record_rounds" <<'EOF'
import json, os, statistics, sys

data, results, start_load, end_load, seed, runs, record_rounds = sys.argv[1:8]

def size_of(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))

sizes = {"big": size_of(os.path.join(data, "big")),
         "folder": size_of(os.path.join(data, "folder")),
         "calls": size_of(os.path.join(data, "calls"))}
medians = {}
for name in (*sizes, "record"):
    with open(os.path.join(results, name + ".json")) as f:
        for result in json.load(f)["results"]:
            medians[(name, result["command"])] = result["median"]

def memory_mib(name):
    with open(os.path.join(results, "memory-" + name)) as f:
        return int(f.read().split()[-1]) / 1024

print(f"\nSeed {seed}, medians of {runs} runs per command ({int(runs) * 4} for calls), "
      f"{os.cpu_count()} cores")
print()
print("| data | command | median s | MB/s | × cp | × unix2dos |")
print("|---|---|---:|---:|---:|---:|")
for (name, command), median in medians.items():
    if name == "record":
        continue
    cp, u2d = medians[(name, "cp")], medians[(name, "unix2dos")]
    print(f"| {name} ({sizes[name] / 1e6:.1f} MB) | {command} | {median:.3f} | "
          f"{sizes[name] / 1e6 / median:.0f} | {median / cp:.2f} | {median / u2d:.2f} |")
print()
memory = {name: memory_mib(name) for name in ("big", "folder", "calls", "calls-unmapped")}
print("Peak resident memory of tx8conv: " +
      ", ".join(f"{name} {mib:.1f} MiB" for name, mib in memory.items()))
print()

def target(text, value, limit):
    print(f"{text}: {value:.2f} (target ≤ {limit}) {'holds' if value <= limit else 'misses'}")

big_tx = medians[("big", "tx8conv")]
def floor_share(name):
    tx, floor, cp = (medians[(name, c)] for c in ("tx8conv", "floor", "cp"))
    print(f"    the file work alone (floor) takes {floor / cp:.2f} × cp; "
          f"the conversion adds {tx - floor:.3f} s")

target("(a) big: tx8conv / cp", big_tx / medians[("big", "cp")], 6)
target("(a) big: tx8conv / unix2dos", big_tx / medians[("big", "unix2dos")], 0.25)
floor_share("big")
target("(b) folder: tx8conv / cp -r", medians[("folder", "tx8conv")] / medians[("folder", "cp")], 2)
floor_share("folder")
for name in ("big", "folder", "calls"):
    target(f"(c) {name}: absent map / existing map that maps nothing",
           medians[(name, "tx8conv-unmapped")] / medians[(name, "tx8conv-empty-map")], 1.1)
print("    what the lookups themselves cost, calls mapped / empty map: "
      f"{medians[('calls', 'tx8conv')] / medians[('calls', 'tx8conv-empty-map')]:.2f}")
record = {command: medians[("record", command)] for command in ("json", "html", "check")}
without = medians[("record", "tx8conv")]
print(f"record of the folder, beside {without:.3f} s without one: " +
      ", ".join(f"{command} {median:.3f} s" for command, median in record.items()))
def alternate_time(round, command):
    with open(os.path.join(results, f"record-alternating-{round}-{command}.json")) as f:
        return json.load(f)["results"][0]["median"]
round_ratios = [alternate_time(r, "json") / alternate_time(r, "tx8conv")
                for r in range(int(record_rounds))]
print(f"    the same in blocks of runs: {record['json'] / without:.2f}; "
      f"alternated, each of {record_rounds} rounds: " +
      " ".join(f"{ratio:.2f}" for ratio in sorted(round_ratios)))
target("(d) folder: with a JSON record / without (median of the alternated rounds)",
       statistics.median(round_ratios), 1.3)
target("(d) folder: --check / the conversion", record["check"] / without, 1)
page_mb = os.path.getsize(os.path.join(results, "big.html")) / 1e6
print(f"(d) big: the page of its record {page_mb:.3f} MB (target < 10) "
      f"{'holds' if page_mb < 10 else 'misses'}")
peak = max(memory.values())
print(f"memory: {peak:.1f} MiB (target < 16) {'holds' if peak < 16 else 'misses'}")
print(f"\nLoad average (1, 5, 15 min) at the start: {start_load}, at the end: {end_load}")
EOF

[ "${KEEP:-0}" = 1 ] && echo "Data and hyperfine results kept in $bench" >&2
exit 0
