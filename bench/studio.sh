#!/usr/bin/env bash
# The sign studio's figures: one tick of a 240 x 20 x 4 colour sign with a
# full text (bench/studio-text.txt) in headless Chromium beside the same
# tick natively (studio_tick_bench), the page's transfer size, and when its
# first picture comes after the page is asked for.
#
#   bench/studio.sh [BUILD]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
page="$(realpath "$build/bin/studio/index.html")"
text=$(cat bench/studio-text.txt)
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$text")
state="columns=240&lines=20&rows=4&color=1&flashon=10&flashoff=5&clock=2026-03-05T07:08:09&text=$encoded"

chrome() {
  local profile
  profile=$(mktemp -d)
  chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$profile" \
    --dump-dom "$1" 2>/dev/null
  rm -rf "$profile"
}

echo "Page transfer (bytes, uncompressed):"
total=0
for f in index.html studio.css studio.js studio-engine.js; do
  size=$(stat -c %s "$build/bin/studio/$f")
  printf '  %-18s %8d\n' "$f" "$size"
  total=$((total + size))
done
printf '  %-18s %8d\n' total "$total"

echo "First picture after the page was asked for (ms), five loads:"
for _ in 1 2 3 4 5; do
  chrome "file://$page#$state&at=100" | grep -o 'data-first-picture-ms="[^"]*"' | cut -d'"' -f2
done

echo "Browser: ms per tick over 2000 ticks, three loads:"
for _ in 1 2 3; do
  chrome "file://$page#$state&at=2000&bench=2000" | grep -o 'data-tick-ms="[^"]*"' | cut -d'"' -f2
done

echo "Native:"
"$build/bin/studio_tick_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
