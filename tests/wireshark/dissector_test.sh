#!/usr/bin/env bash
# The Wireshark dissector under tshark: a capture made with text2pcap from
# a hex dump of packets on TCP port 10001; tshark's decoded fields and
# expert info are checked against what each packet must show, and its
# warnings against those `signview --explain` gives (leaving out the ones
# only the sign's layout knows).
#
#   dissector_test.sh LUMIDOT_LUA SIGNVIEW
set -euo pipefail
lua=$1
signview=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# tshark keeps a profile in the home folder: give it one of its own.
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config

text() { printf '%s' "$1" | od -v -An -tx1 | tr -d ' \n'; }
long=$(printf 'a%.0s' $(seq 1100) | od -v -An -tx1 | tr -d ' \n')

# Each case: the packet in hex | the warnings tshark must show, in order.
cases=(
  "02ff$(text 'Hello')03|"
  "02ff$(text '$C2A$cB$Ma$F1b$C2c$CR$J5AB')0341|after-end-byte,unknown-code,literal-in-moving,masked-argument"
  "02ff2447647803|masked-argument"
  "02ff245a3c414203|masked-argument"
  "02ff2447|no-end-byte,masked-argument"
  "02ff24470a03|masked-argument"
  "02ff2452037878|after-end-byte"
  "ff4142|no-start-byte,no-end-byte"
  "0200414203|zero-byte"
  "02ff${long}03|too-long"
  "02ff$(text 'AB$')03|unknown-code"
  "02ff$(text 'x$I:$H7$UA')03|masked-argument,masked-argument,masked-argument"
)

# A text2pcap dump: every packet from offset 0, 16 bytes a line.
dump=$tmp/packets.txt
: > "$dump"
for c in "${cases[@]}"; do
  hex=${c%%|*}
  for ((i = 0; i < ${#hex}; i += 32)); do
    line=${hex:i:32}
    printf '%06x %s\n' $((i / 2)) "$(echo "$line" | sed 's/../& /g')" >> "$dump"
  done
done
text2pcap -q -T 40000,10001 "$dump" "$tmp/packets.pcap"

fields=$(tshark -X lua_script:"$lua" -r "$tmp/packets.pcap" -T fields -E separator='|' \
  -e frame.number -e lumidot.warning -e lumidot.status 2>/dev/null)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  hex=${c%%|*}
  want=${c#*|}
  line=$(echo "$fields" | awk -F'|' -v n=$n '$1 == n')
  got=$(echo "$line" | cut -d'|' -f2)
  [[ "$got" == "$want" ]] || fail "packet $n ($hex): tshark shows '$got', expected '$want'"

  # The same warnings as signview --explain, but for the layout's own.
  explained=$("$signview" --explain "$hex" | sed -n 's/^  ! \([a-z-]*\):.*/\1/p' |
    grep -v -x -e text-cut -e missing-glyph -e empty-variable | sort | tr '\n' ' ' || true)
  dissected=$(echo "$want" | tr ',' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
  [[ "$explained" == "$dissected" ]] ||
    fail "packet $n ($hex): signview --explain gives '$explained', the dissector '$dissected'"
done

# Status lines, the command, codes and the moving section as fields.
expect_field() { # packet field value
  local got
  got=$(tshark -X lua_script:"$lua" -r "$tmp/packets.pcap" -Y "frame.number == $1" -T fields \
    -e "$2" 2>/dev/null)
  [[ "$got" == "$3" ]] || fail "packet $1: $2 is '$got', expected '$3'"
}
expect_field 1 lumidot.characters 'Hello'
expect_field 1 lumidot.status 'Write Data'
expect_field 2 lumidot.code '$C2,$c,$J5AB'
expect_field 2 lumidot.moving 'a$1b$c'
expect_field 3 lumidot.command '$G'
expect_field 3 lumidot.status 'Flashing Parameters - $G'
expect_field 3 lumidot.argument 'flash period 100 ticks,percentage on 120 %: on 120 ticks, off 236 ticks'
expect_field 9 lumidot.address '0'

# Expert info in the packet details, with its sentence.
details=$(tshark -X lua_script:"$lua" -r "$tmp/packets.pcap" -V -Y 'frame.number == 8' 2>/dev/null)
grep -qF '[Expert Info (Warning/Malformed): no-start-byte: byte 0 is FF, not the start byte 02' \
  <<<"$details" || fail "packet 8: no expert info for the missing start byte"
summary=$(tshark -X lua_script:"$lua" -r "$tmp/packets.pcap" -q -z expert,warn 2>/dev/null)
grep -q 'masked-argument' <<<"$summary" || fail "the expert summary lists no masked-argument"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "dissector: ${#cases[@]} packets as expected"
