#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and tests them under Wine, headless: the whole
# GoogleTest suite (engine, settings, dialog logic, command line and the Win32 dialogs) as
# Windows executables through ctest, then checks of tx8conv.exe on temporary folders.
# Installs the cross compilers and Wine when missing (quiet when present); runs as root
# without a terminal; every Wine call has a time limit. Wine runs in a fresh prefix,
# build/windows-prefix, with its null display driver, and is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
export DEBIAN_FRONTEND=noninteractive
# Wine runs the 32-bit programs with its i386 half.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq </dev/null >/dev/null
fi
scripts/install-packages.sh wine wine64 wine32:i386 fonts-wine

scripts/build-windows.sh

# A fresh prefix and one persistent server for all runs (else each start costs seconds).
export WINEPREFIX=$root/build/windows-prefix WINEARCH=win32 WINEDEBUG=-all
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT
wineserver -p
# The prefix must exist before the first test, or left-over processes hold ctest's output.
timeout 300 wine wineboot -i </dev/null >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
# Started again, so that Wine's desktop process and services come up with the null driver;
# those that wineboot started without it made every window wait for timeouts.
wineserver -k
timeout 60 wineserver -w || true
wineserver -p

# Wine's desktop process ends when no window is left and takes seconds to come back; a
# long-lived window keeps it up for the dialog tests.
(timeout 1800 wine notepad </dev/null >/dev/null 2>&1 &)
# One test program at a time: with two at once, now and then one crashed under Wine 8 as
# it ended, after its tests had passed. A program that hangs as it ends (Wine, now and
# then, after printing every result) runs once more; a failure is never run again.
ctest --test-dir build/windows --timeout 300 --repeat after-timeout:2 --output-on-failure \
  -j 1 </dev/null

# --- tx8conv.exe on temporary folders -----------------------------------------------------
exe=$root/build/windows/cli/tx8conv.exe
work=$(mktemp -d)
trap 'rm -rf "$work"; cleanup' EXIT
passed=0
failed=0
case_name=
case_failed=0
fail() { echo "FAILED: $case_name: $*" >&2; case_failed=1; }
# Counts the case that ran last.
tally() {
  [ -z "$case_name" ] && return
  if [ "$case_failed" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# fresh NAME: starts case NAME in an empty current folder with the subroutine map 12 -> 912.
fresh() {
  tally
  case_name=$1
  case_failed=0
  rm -rf "$work/run"
  mkdir -p "$work/run"
  cd "$work/run"
  printf '[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=912\r\n' >Varsik.INI
}
# run STDIN ARGS...: runs tx8conv.exe in the current folder; sets $status, out and err files.
run() {
  local input=$1
  shift
  status=0
  printf '%b' "$input" >"$work/in"
  timeout 60 wine "$exe" "$@" <"$work/in" >"$work/out" 2>"$work/err" || status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1: $(cat "$work/err")"; }
# expect_file PATH BYTES: the file holds exactly BYTES (printf %b notation).
expect_file() {
  if [ ! -f "$1" ]; then fail "$1 is missing"; return; fi
  cmp -s "$1" <(printf '%b' "$2") || fail "$1 differs: $(od -c "$1" | head -5)"
}
expect_no_file() { [ ! -e "$1" ] || fail "$1 should not exist"; }
expect_err() { grep -qF "$1" "$work/err" || fail "standard error lacks '$1': $(cat "$work/err")"; }

plain='N10 G1 X20 C1\r\nN20 M40\r\nN30 G71 A12\r\n'
plain_converted='N10 G1 X20 D1\r\nN20 \r\nN30 G71 A912\r\n'
needs_zero_point='N10 L1/40\r\nN20 L2/12.5\r\nN30 L3/3\r\nN40 L7/1500\r\nN50 L8/0.08\r\nN60 G22 A8300\r\nN70 M30\r\n'
needs_zero_point_converted='(N10 L1/40)\r\n(N20 L2/12.5)\r\n(N30 L3/3)\r\n(N40 L7/1500)\r\n(N50 L8/0.08)\r\nN217G217D40F0.08T12.5V188W3Z100\r\nN70 M30\r\n'
all_given=(--prefix '' --suffix '' --remove-m40-m41)

fresh "folders with umlauts, target created"
mkdir "Aufträge Müller"
printf '%b' "$plain" >"Aufträge Müller/WELLE Ä.CNC"
printf 'x' >"Aufträge Müller/NOTIZ.TXT"
run '' -s "Aufträge Müller" -t "Ausgabe ß" -m '*.CNC' -e T8D "${all_given[@]}"
expect_status 0
expect_file "Ausgabe ß/WELLE Ä.T8D" "$plain_converted"
expect_no_file "Ausgabe ß/NOTIZ.T8D"
expect_err 'Das Zielverzeichnis "Ausgabe ß" wurde erstellt.'

fresh "missing values answered on standard input, output overwritten"
mkdir src out
printf '%b' "$needs_zero_point" >src/A.CNC
printf 'old output, longer than the new one\r\n%.0s' {1..20} >out/A.CN1
run '\n\n\n\n\n100\n' -s src -t out -m '*.cnc' -e CN1 "${all_given[@]}" --missing ask
expect_status 0
expect_file out/A.CN1 "$needs_zero_point_converted"

fresh "missing values skipped without a terminal"
mkdir src out
printf '%b' "$needs_zero_point" >src/A.CNC
printf '%b' "$plain" >src/B.CNC
run '' -s src -t out -m '*.CNC' -e CN1 "${all_given[@]}"
expect_status 1
expect_no_file out/A.CN1
expect_file out/B.CN1 "$plain_converted"

fresh "output named like its input in other letters"
mkdir src
printf '%b' "$plain" >src/A.CNC
run '' -s src -t src -m '*.CNC' -e cnc "${all_given[@]}"
expect_status 1
expect_file src/A.CNC "$plain"

fresh "invalid extension writes nothing"
mkdir src
printf '%b' "$plain" >src/A.CNC
run '' -s src -t out -m '*.CNC' -e 'C?' "${all_given[@]}"
expect_status 2
expect_no_file out
expect_err 'Die Dateierweiterung ist ungültig.'

fresh "remembered inputs in Windows-1252 from konvkonf.cfg"
mkdir "Aufträge" "Ausgabe"
printf '%b' "$plain" >"Aufträge/WELLE.CNC"
printf '[opt]\r\nIDD_KONVALT=Auftr\xe4ge\r\nIDD_KONVNEU=Ausgabe\r\nIDD_KONVDATEI=*.CNC\r\nIDD_KONVEXT=T8D\r\nIDD_KONVPRAEFIX=%%(10)\r\nIDD_KONVM40M41=0\r\n' >konvkonf.cfg
cp konvkonf.cfg "$work/options"
run ''
expect_status 0
expect_file Ausgabe/WELLE.T8D "%\\r\\nN10 G1 X20 D1\\r\\nN20 M40\\r\\nN30 G71 A912\\r\\n"
cmp -s konvkonf.cfg "$work/options" || fail "the options file changed"

tally
cd "$root"
echo "tx8conv.exe: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
