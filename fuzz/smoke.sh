#!/usr/bin/env bash
# Runs each fuzzer for a short while on a scratch copy of its corpus, as
# many at once as there are cores. Every folder of fuzz/corpus/ names a
# target, and each must have been built. Ends with the line
# "fuzzers: N ran, M failed" and a non-zero exit when any failed.
# usage: fuzz/smoke.sh BUILD_DIR [SECONDS]   (SECONDS per target, default 30)
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dictionary() {  # the dictionary of a target
  case $1 in
    interpreter | explain | paint) echo "$here/markup.dict" ;;
    settings) echo "$here/settings.dict" ;;
    http) echo "$here/http.dict" ;;
    *) echo "" ;;
  esac
}
smoke() {  # smoke TARGET: runs it; its output goes to $scratch/TARGET.log
  local target=$1 dict
  mkdir -p "$scratch/$target" "$scratch/$target-artifacts"
  cp "$here/corpus/$target/"* "$scratch/$target/"
  dict=$(dictionary "$target")
  local status=0
  "$build/bin/${target}_fuzzer" -max_total_time="$seconds" ${dict:+-dict="$dict"} \
    -print_final_stats=1 -artifact_prefix="$scratch/$target-artifacts/" \
    "$scratch/$target" >"$scratch/$target.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$target.status"
}

targets=()
for folder in "$here"/corpus/*/; do targets+=("$(basename "$folder")"); done
parallel=$(nproc)
for target in "${targets[@]}"; do
  if [[ ! -x "$build/bin/${target}_fuzzer" ]]; then
    echo "no $build/bin/${target}_fuzzer (fuzz/corpus/$target names it)" >&2
    exit 1
  fi
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n; done
  smoke "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  echo "== ${target}_fuzzer for ${seconds}s =="
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|==|SUMMARY|Done)' \
    "$scratch/$target.log" || true
  status=$(cat "$scratch/$target.status")
  if compgen -G "$scratch/$target-artifacts/*" >/dev/null || [[ $status != 0 ]]; then
    echo "${target}_fuzzer failed (exit $status):" "$scratch/$target-artifacts/"*
    tail -n 30 "$scratch/$target.log"
    mkdir -p "$here/artifacts"
    cp "$scratch/$target-artifacts/"* "$here/artifacts/" 2>/dev/null || true
    failed=$((failed + 1))
  fi
done
echo "fuzzers: ${#targets[@]} ran, $failed failed"
((failed == 0))
