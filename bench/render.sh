#!/usr/bin/env bash
# Whole-process timings of signview --render, measured with hyperfine over
# several runs (median and spread) beside a floor measured in the same run
# (signview --version: starting the program, loading Qt and exiting), every
# command pinned to one core (taskset -c 0). Then the sizes of the files.
#
#   - GIF: 10 s of a 240 x 20 x 4 colour sign with a moving text on its
#     first row, the clock on the second, a flashing word on the third and
#     the date on the fourth, target <= 0.5 s (at least 20 times faster
#     than the 10 s it shows);
#   - PNG: one tick of the same sign, target <= 100 ms;
#   - the sizes of the GIF (10 s and the default cycle), at scale 1 and 2.
#
# Builds nothing; needs hyperfine (Debian package "hyperfine"):
#
#   cmake --build build --target signview
#   bench/render.sh build [RUNS]
set -euo pipefail

build=${1:?usage: bench/render.sh BUILD_DIR [RUNS]}
runs=${2:-30}
signview=$(cd "$build/bin" && pwd)/signview
[[ -x $signview ]] || { echo "render.sh: $signview is missing; build it first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "render.sh: hyperfine is missing (apt-get install hyperfine)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sign="--settings $work/none.INI --clock '2026-03-05 07:08:09' --columns 240 --lines 20 --rows 4 --color on"
text="--text '\$C3\$MLumidot signs: a moving text crosses the whole sign at forty columns a second\$CR\$C1Row two, the clock \$H0\$CR\$C2Row three \$F1flashing\$F0\$CR\$C3Row four, \$N0'"

hyperfine --shell=none --warmup 3 --runs "$runs" --export-json "$work/times.json" \
  -n floor "taskset -c 0 $signview --version" \
  -n "png, one tick" "taskset -c 0 $signview --render $work/sign.png $sign $text" \
  -n "gif, 10 s" "taskset -c 0 $signview --render $work/sign.gif $sign $text --seconds 10" \
  >"$work/hyperfine.txt"

python3 - "$work/times.json" <<'PYTHON'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
print("| Command | Median | Min | Max | Std. dev. | CPU (user + sys, mean) | Runs |")
print("|---|---|---|---|---|---|---|")
for r in results:
    t = [x * 1000 for x in r["times"]]
    cpu = (r["user"] + r["system"]) * 1000
    print(f"| {r['command']} | {statistics.median(t):.1f} ms | {min(t):.1f} ms | "
          f"{max(t):.1f} ms | {statistics.stdev(t):.1f} ms | {cpu:.1f} ms | {len(t)} |")
PYTHON

echo
echo "| File | Size |"
echo "|---|---|"
size() { stat -c %s "$1"; }
eval "$signview --render $work/a.gif $sign $text --seconds 10" >/dev/null
echo "| GIF, 10 s, scale 1 | $(size "$work/a.gif") bytes |"
eval "$signview --render $work/b.gif $sign $text --seconds 10 --scale 2" >/dev/null
echo "| GIF, 10 s, scale 2 | $(size "$work/b.gif") bytes |"
eval "$signview --render $work/c.gif $sign $text" >/dev/null
echo "| GIF, default length (one cycle) | $(size "$work/c.gif") bytes |"
eval "$signview --render $work/d.png $sign $text" >/dev/null
echo "| PNG, one tick | $(size "$work/d.png") bytes |"
