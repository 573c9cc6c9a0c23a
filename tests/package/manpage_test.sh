#!/usr/bin/env bash
# manpage_test.sh PROGRAM PAGE
#
# The manual page PAGE documents exactly the options that `PROGRAM --help`
# lists: every option name (short and long) of --help has an entry under
# OPTIONS in the page, and every entry there names options of --help. The
# page must also format without a warning. Fails with the differences.
set -euo pipefail
program=$1
page=$2

# --help lists an option per line, two blanks in: "  -h, --help  Shows …"
# or "  --port <port>  The …"; its description may go on in lines indented
# further. The names end where two blanks begin the description.
help_options() {
  "$program" --help | sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/  .*//' |
    grep -oE -- '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}

# The page's entries: the tag line after each .TP of section OPTIONS,
# such as `.BR \-h ", " \-\-help` or `.BI \-\-port " port"`.
page_options() {
  awk '/^\.SH /{ in_options = ($0 ~ /^\.SH "?OPTIONS"?$/) }
       in_options && tag { print; tag = 0; next }
       in_options && /^\.TP/ { tag = 1 }' "$page" |
    sed 's/\\-/-/g' | grep -oE -- '(^|[ ,"])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,"' | sort -u
}

from_help=$(help_options)
from_page=$(page_options)
status=0
if [[ -z "$from_help" ]]; then
  echo "FAIL: '$program --help' lists no options" >&2
  status=1
fi
missing=$(comm -23 <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_page"))
extra=$(comm -13 <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_page"))
if [[ -n "$missing" ]]; then
  echo "FAIL: options of '$program --help' without an entry under OPTIONS in $page:" >&2
  printf '%s\n' "$missing" | sed 's/^/  /' >&2
  status=1
fi
if [[ -n "$extra" ]]; then
  echo "FAIL: entries under OPTIONS in $page that '$program --help' does not list:" >&2
  printf '%s\n' "$extra" | sed 's/^/  /' >&2
  status=1
fi

# Formatting warnings, as lintian asks man for them.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [[ -n "$warnings" ]]; then
  echo "FAIL: $page formats with warnings:" >&2
  printf '%s\n' "$warnings" >&2
  status=1
fi

if ((status == 0)); then
  echo "$page documents the $(wc -l <<<"$from_help") option names of $(basename "$program") --help"
fi
exit $status
