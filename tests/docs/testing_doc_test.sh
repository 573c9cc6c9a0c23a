#!/usr/bin/env bash
# testing_doc_test.sh DOC LANGUAGE SIGNVIEW SIGNSEND
#
# Runs the worked example of docs/testing.md exactly as written there: the
# first code block fenced as LANGUAGE ("bash" or "python") is taken out of
# DOC and run in a folder of its own, with the folders of SIGNVIEW and
# SIGNSEND first on the PATH. Fails when the block is missing or its run
# fails.
set -euo pipefail
doc=$(realpath "$1") language=$2 signview=$(realpath "$3") signsend=$(realpath "$4")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v fence="\`\`\`$language" '
  !inside && $0 == fence { inside = 1; next }
  inside && $0 == "```" { exit }
  inside { print }' "$doc" >"$work/example"
if [[ ! -s $work/example ]]; then
  echo "FAIL: $doc has no \`\`\`$language block" >&2
  exit 1
fi

export PATH="$(dirname "$signview"):$(dirname "$signsend"):$PATH"
cd "$work"
case $language in
  bash) bash example ;;
  python) cp example sign_test.py && python3 -m unittest -v sign_test ;;
  *) echo "FAIL: no way to run $language" >&2; exit 1 ;;
esac
