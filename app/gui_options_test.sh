#!/usr/bin/env bash
# Checks that tx8conv-gui answers --help, -h and --version on standard output and ends with
# status 0, without opening the dialog: it runs without any display (Qt's xcb platform with
# no DISPLAY would end the program at once) and writes nothing into its start-up folder.
# Usage: gui_options_test.sh TX8CONV_GUI VERSION
set -uo pipefail
gui=$(realpath "$1")  # run from another folder
version=$2

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work" "$work.out" "$work.err"' EXIT

# run OPTION: runs the program in the empty folder; sets status and the out and err files.
run() {
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    timeout 20 "$gui" "$@" >"$work.out" 2>"$work.err") || status=$?
}

for option in --help -h; do
  run "$option"
  [ "$status" -eq 0 ] || fail "$option: status $status: $(cat "$work.err")"
  grep -q '^Aufruf: tx8conv-gui \[OPTION\]$' "$work.out" || fail "$option: no usage line: $(cat "$work.out")"
  grep -q 'man tx8conv-gui' "$work.out" || fail "$option: no pointer to the manual page"
  [ ! -s "$work.err" ] || fail "$option: printed on standard error: $(cat "$work.err")"
done

run --version
[ "$status" -eq 0 ] || fail "--version: status $status: $(cat "$work.err")"
[ "$(cat "$work.out")" = "tx8conv-gui $version" ] || fail "--version printed: $(cat "$work.out")"

# A Qt option before ours is Qt's; ours is still answered.
run -platform xcb --version
[ "$status" -eq 0 ] && [ "$(cat "$work.out")" = "tx8conv-gui $version" ] ||
  fail "-platform xcb --version: status $status: $(cat "$work.out") $(cat "$work.err")"

[ -z "$(ls -A "$work")" ] || fail "wrote into the start-up folder: $(ls -A "$work")"
[ "$failures" -eq 0 ]
