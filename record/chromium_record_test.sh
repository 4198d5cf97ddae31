#!/usr/bin/env bash
# Opens the page of a run in a real browser (Chromium, headless) and reads it back from the
# DOM that the browser built: the page loads without a console message, asks for no file or
# network resource, its table of files holds one row per file with its outcome, and program
# text with '<', '&', bytes above 127 and a zero byte shows exactly.
# A page that logs to the console is opened first, to prove that such a message is seen.
# Usage: chromium_record_test.sh TX8CONV; exits 77 (skipped) when chromium is missing.
set -euo pipefail
tx8conv=$(realpath "$1")
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed (scripts/setup.sh installs it): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/out" "$work/profile"

# Dumps the DOM of page $1 into $2 and the browser's log into $3.
dump() {
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile" --enable-logging=stderr --v=0 \
    --dump-dom "file://$1" >"$2" 2>"$3"
}
# The console messages in log $1.
console_messages() { grep -E ':CONSOLE[:(][0-9]+|Uncaught' "$1" || true; }

printf '<!DOCTYPE html><script>console.error("probe")</script>' >"$work/probe.html"
dump "$work/probe.html" "$work/probe.dom" "$work/probe.log"
if [ -z "$(console_messages "$work/probe.log")" ]; then
  echo "The browser's log shows no console message of a page that writes one." >&2
  exit 1
fi

# Program text that HTML treats specially, a byte above 127 (0xC4, Ä in Windows-1252) and a
# zero byte; a file abandoned for a missing value; a file that fails (a folder).
printf 'N10 G1 X<5 & C1 (\xc4\x00)\r\nN20 M30\r\n' >"$work/src/A.CNC"
printf 'N10 L1/40\r\nN20 G22 A8300\r\n' >"$work/src/B.CNC"
mkdir "$work/src/C.CNC"
(cd "$work" && "$tx8conv" -s src -t out -m '*.CNC' -e CN1 --map none.ini --missing skip -q \
  --report report.html </dev/null >/dev/null 2>&1) || true
dump "$work/report.html" "$work/report.dom" "$work/report.log"
messages=$(console_messages "$work/report.log")
if [ -n "$messages" ]; then
  echo "The page wrote to the console:" >&2
  echo "$messages" >&2
  exit 1
fi

python3 - "$work/report.dom" <<'PY'
import sys
from html.parser import HTMLParser

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.rows, self.cells, self.resources = [], [], [], []
        self.in_files = False
        self.diff_cells = []
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("src", "href", "action"):
            if name in attrs and not attrs[name].startswith("#"):
                self.resources.append(attrs[name])
        if tag == "table" and attrs.get("id") == "dateien":
            self.in_files = True
        if tag == "tr" and self.in_files:
            self.cells = []
        if tag == "td":
            self.stack.append(["", attrs.get("class", "")])
    def handle_endtag(self, tag):
        if tag == "td" and self.stack:
            text, cls = self.stack.pop()
            if self.in_files:
                self.cells.append(text)
            if cls == "p":
                self.diff_cells.append(text)
        if tag == "tr" and self.in_files and self.cells:
            self.rows.append(self.cells)
        if tag == "table":
            self.in_files = False
    def handle_data(self, data):
        for cell in self.stack:
            cell[0] += data

page = Page()
page.feed(open(sys.argv[1], encoding="utf-8").read())
problems = []
if page.resources:
    problems.append(f"the page names resources: {page.resources}")
expected = [("A.CNC", "konvertiert"), ("B.CNC", "übersprungen"), ("C.CNC", "fehlgeschlagen")]
got = [(row[0], row[1]) for row in page.rows]
if len(got) != len(expected) or any(
        name != g[0] or not g[1].startswith(words) for (name, words), g in zip(expected, got)):
    problems.append(f"the table of files holds {got}, expected {expected}")
before = "N10 G1 X<5 & C1 (\u00c4\u2400)"
after = "N10 G1 X<5 & D1 (\u00c4\u2400)"
if before not in page.diff_cells or after not in page.diff_cells:
    problems.append(f"the changed line shows as {page.diff_cells}")
if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit(1)
print("The page loads without console messages and shows", len(got), "files exactly.")
PY
