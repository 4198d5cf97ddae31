#!/usr/bin/env bash
# Builds the Debian package (scripts/build-deb.sh), installs it with apt-get and tries what
# it installed: the contents and dependencies, tx8conv --version, the sample programs
# converted by the installed tx8conv against the build's outputs, the installed tx8conv-gui
# started from its menu entry in an empty home folder (offscreen), the menu entry, the
# manual pages and the completion; then lintian, and the package is removed again, also
# when a check fails. Runs as root without a terminal (with sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
scripts/install-packages.sh lintian desktop-file-utils bash-completion man-db

work=$(mktemp -d)
# Another apt-get or dpkg may hold the lock for a while.
apt_get() {
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null
}
is_installed() { dpkg-query -W -f='${Status}' tx8conv 2>/dev/null | grep -q 'ok installed'; }
cleanup() {
  if is_installed; then apt_get purge -y -qq tx8conv >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

scripts/build-deb.sh | tee "$work/build.log"
deb=$root/$(tail -n 1 "$work/build.log")
built=$root/build/deb/cli/tx8conv

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# --- the package ---------------------------------------------------------------------------
doc=/usr/share/doc/tx8conv
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in /usr/bin/tx8conv /usr/bin/tx8conv-gui /usr/share/applications/tx8conv-gui.desktop \
  /usr/share/icons/hicolor/scalable/apps/tx8conv.svg /usr/share/man/man1/tx8conv.1.gz \
  /usr/share/man/man1/tx8conv-gui.1.gz /usr/share/bash-completion/completions/tx8conv \
  $doc/copyright $doc/changelog.gz $doc/examples/Varsik.INI $doc/examples/README.md; do
  grep -qx "\.$path" <<<"$contents" || fail "the package lacks $path"
done
for example in examples/*.CNC; do
  grep -qx "\.$doc/$example" <<<"$contents" || fail "the package lacks $doc/$example"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q '\bqt6-translations-l10n\b' <<<"$(dpkg-deb -f "$deb" Recommends)" ||
  fail "qt6-translations-l10n is not recommended"

# --- installed -----------------------------------------------------------------------------
apt_get install -y -qq "$deb" >/dev/null
is_installed || fail "apt-get did not install $deb"

[ "$(command -v tx8conv)" = /usr/bin/tx8conv ] || fail "tx8conv is not /usr/bin/tx8conv"
version=$(tx8conv --version) || fail "tx8conv --version failed"
[ "$version" = "tx8conv $(dpkg-deb -f "$deb" Version)" ] ||
  fail "tx8conv --version says '$version', the package is $(dpkg-deb -f "$deb" Version)"
[ "$version" = "$("$built" --version)" ] || fail "tx8conv --version differs from the build's"

# The sample programs as scripts/run-examples.sh converts them; FLANSCH.CNC lacks a value that
# comes from standard input. Each run starts in an empty folder, so no saved options count.
convert_examples() { # PROGRAM SOURCE TARGET
  mkdir -p "$work/run"
  if ! (cd "$work/run" &&
    "$1" --source "$2" --target "$3" --mask '*.CNC' --ext CN1 --map "$2/Varsik.INI" \
      --prefix '%(10)' --suffix '' --remove-m40-m41 --missing ask \
      < <(printf '\n0.06\n\n\n\n\n') >"$work/convert.log" 2>&1); then
    fail "$1 failed on $2: $(cat "$work/convert.log")"
  fi
}
convert_examples "$built" "$root/examples" "$work/built"
convert_examples tx8conv "$doc/examples" "$work/installed"
for example in examples/*.CNC; do
  output=$(basename "$example" .CNC).CN1
  [ -s "$work/built/$output" ] || fail "the build wrote no $output"
done
diff -r "$work/built" "$work/installed" >&2 ||
  fail "the installed tx8conv converted the installed examples otherwise than the build"

# A record's digests: the installed tx8conv loads libcrypto itself, from the package that
# Depends names. FLANSCH.CNC, lacking a value, is skipped (exit 1).
grep -q '\blibssl' <<<"$depends" || fail "Depends lacks the package of libcrypto: $depends"
(cd "$work/run" && tx8conv --source "$doc/examples" --target "$work/recorded" --mask '*.CNC' \
  --ext CN1 --map "$doc/examples/Varsik.INI" --missing skip --report "$work/record.json" -q \
  </dev/null >/dev/null 2>&1) || true
grep -Eq '"sha256":"[0-9a-f]{64}"' "$work/record.json" ||
  fail "the installed tx8conv wrote no digest into its record"

# The dialog program as the menu starts it: the entry's command, in the home folder, here an
# empty one. It must stay up, quiet, without writing anything, until it is stopped.
entry=/usr/share/applications/tx8conv-gui.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
command=$(sed -n 's/^Exec=//p' "$entry")
[ "$(command -v "$command")" = /usr/bin/tx8conv-gui ] || fail "Exec=$command is not /usr/bin/tx8conv-gui"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon $icon is not installed"
mkdir -m 700 "$work/home" "$work/runtime"
status=0
(cd "$work/home" && HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
  timeout 5 "$command" </dev/null >"$work/gui.out" 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "tx8conv-gui ended with status $status: $(cat "$work/gui.out")"
[ ! -s "$work/gui.out" ] || fail "tx8conv-gui printed: $(cat "$work/gui.out")"
[ -z "$(ls -A "$work/home")" ] || fail "tx8conv-gui wrote into the home folder: $(ls -A "$work/home")"

for page in tx8conv tx8conv-gui; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man does not find $page"
done
# bash-completion loads the file on the first Tab; the completion must come with it.
# (The loader returns 124, "try again", when it found a completion.)
completion=$(bash -c 'source /usr/share/bash-completion/bash_completion
  _completion_loader tx8conv; complete -p tx8conv') || true
[ "$completion" = "complete -F _tx8conv tx8conv" ] ||
  fail "bash-completion does not load the completion of tx8conv: $completion"

# lintian's notes also when it finds nothing to fail on.
echo "lintian $(basename "$deb"):"
lintian --fail-on error,warning "$deb" 2>&1 || fail "lintian reports errors or warnings"

# --- removed -------------------------------------------------------------------------------
apt_get purge -y -qq tx8conv >/dev/null
! is_installed || fail "tx8conv is still installed"
for path in /usr/bin/tx8conv /usr/bin/tx8conv-gui "$entry" $doc; do
  [ ! -e "$path" ] || fail "$path is left after the removal"
done

[ "$failed" -eq 0 ] || exit 1
echo "The Debian package $(basename "$deb") installs, works and is removed again."
