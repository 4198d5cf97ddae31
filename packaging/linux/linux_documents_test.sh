#!/usr/bin/env bash
# Checks the bash completion and the manual page of tx8conv against its --help: both name
# exactly the options it prints, and Tab offers what each option takes.
# Usage: linux_documents_test.sh TX8CONV COMPLETION_FILE MANUAL_PAGE
set -uo pipefail
tx8conv=$1
completion=$2
manual_page=$(realpath "$3")  # read after the test has changed its folder

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# expect WHAT EXPECTED ACTUAL: the two lists are the same.
expect() {
  [ "$2" = "$3" ] || fail "$1: expected [${2//$'\n'/ }], got [${3//$'\n'/ }]"
}

bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
  echo "$bash_completion is missing: scripts/setup.sh installs bash-completion" >&2
  exit 1
fi
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=tx8conv.bash
source "$completion"

# offered WORD...: what Tab offers for the last WORD of the command line "tx8conv WORD...",
# sorted. A word "=" stands for the = of --option=value, which bash splits off.
offered() {
  local line=tx8conv word previous=
  for word in "$@"; do
    if [ "$word" = = ] || [ "$previous" = = ]; then line+=$word; else line+=" $word"; fi
    previous=$word
  done
  COMP_WORDS=(tx8conv "$@")
  COMP_CWORD=$#
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _tx8conv tx8conv "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

help=$("$tx8conv" --help) || fail "tx8conv --help failed"
# The option column of --help ("-s,--source VERZ"), one option per line as the manual
# page writes it ("-s, --source VERZ").
help_options=$(sed -n 's/^  \(-[^ ]*\( [^ ]\+\)\?\)  .*/\1/p' <<<"$help" | sed 's/,/, /')
[ -n "$help_options" ] || fail "no options found in tx8conv --help"
help_names=$(grep -o -- '-[-a-z0-9]*' <<<"$help_options" | LC_ALL=C sort)

# --- the completion ------------------------------------------------------------------------
expect "options offered on an empty word" "$help_names" "$(offered '')"
expect "options offered on -" "$help_names" "$(offered -)"
expect "options beginning with --dr" "--dry-run" "$(offered --dr)"
expect "modes of --missing" "$(printf 'abort\nask\nskip')" "$(offered --missing '')"
expect "modes of --missing beginning with s" "skip" "$(offered -q --missing s)"
expect "modes of --missing=a" "$(printf 'abort\nask')" "$(offered --missing = a)"
expect "nothing offered for a mask" "" "$(offered -m '')"
expect "nothing offered for a prefix" "" "$(offered --prefix '')"
expect "options beginning with --ch" "--check" "$(offered --ch)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Aufträge" "$work/Ausgabe"
printf 'N10 G1 X20\r\n' >"$work/A.CNC"
printf '[Subroutines]\r\nanz=0\r\n' >"$work/Varsik.INI"
cd "$work" || exit 1
expect "folders for -s" "$(printf 'Aufträge\nAusgabe')" "$(offered -s '')"
expect "folders for -t beginning with Au" "$(printf 'Aufträge\nAusgabe')" "$(offered -t Au)"
expect "files for --map beginning with V" "Varsik.INI" "$(offered --map V)"
expect "files for --options=A." "A.CNC" "$(offered --options = A.)"
printf '{}' >"$work/r.json"
expect "records and folders for --answers" "$(printf 'Aufträge\nAusgabe\nr.json')" \
  "$(offered --answers '')"

# --- the manual page -----------------------------------------------------------------------
# The line after each .TP of the section OPTIONEN, without the font macros and escapes.
manual_options=$(awk '/^\.SH / {in_options = ($2 == "OPTIONEN")}
  in_options && after_tp {print; after_tp = 0}
  in_options && /^\.TP/ {after_tp = 1}' "$manual_page" |
  sed -e 's/^\.[A-Z]* //' -e 's/\\-/-/g' -e 's/\\f[BIR]//g' -e 's/"//g' -e 's/ ,/,/g' \
    -e 's/  */ /g' -e 's/^ //' -e 's/ $//')
expect "options of the manual page" "$(LC_ALL=C sort <<<"$help_options")" \
  "$(LC_ALL=C sort <<<"$manual_options")"

# What an empty answer to a missing value does, in the words of --help: it keeps the value
# exactly, not as the question shows it rounded.
empty_answer=$(grep -o 'Eine leere Antwort behält [^,]*' <<<"$help" | sed 's/^Eine leere Antwort/eine leere Zeile/')
[ -n "$empty_answer" ] || fail "tx8conv --help no longer says what an empty answer does"
tr '\n' ' ' <"$manual_page" | grep -qF "$empty_answer" ||
  fail "the manual page does not say that $empty_answer"

[ "$failures" -eq 0 ]
