#!/usr/bin/env bash
# service_launcher_test.sh LAUNCHER SIGNVIEW
#
# The program of the service signview-headless@NAME (LAUNCHER, the script
# packaging/signview-headless) run as systemd would run it, with the state
# folder and the folder of the settings in a temporary folder and the real
# SIGNVIEW: it works on a copy of NAME.INI, takes the copy again only when
# the administrator's file is newer, runs a wall file with --wall, and
# refuses to run without its file or state folder.
set -euo pipefail
launcher=$(realpath "$1")
signview=$(realpath "$2")

work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/etc" "$work/state"
export LUMIDOT_CONFIG_DIR=$work/etc LUMIDOT_SIGNVIEW=$signview STATE_DIRECTORY=$work/state

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# run_service NAME: starts the launcher for instance NAME, waits for
# signview's start line, stops it with SIGTERM as systemd does and leaves
# the run's standard output and error in $work/out and $work/err, the exit
# code in $run_code and the packet port it listened on in $run_port.
run_service() {
  : >"$work/out"
  : >"$work/err"
  "$launcher" "$1" >"$work/out" 2>"$work/err" &
  pid=$!
  run_port=
  for _ in $(seq 100); do
    run_port=$(sed -n 's/.*packets on port \([0-9]*\).*/\1/p' "$work/err")
    [[ -n "$run_port" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  run_code=0
  wait "$pid" || run_code=$?
  pid=
}

# The first start copies the file and runs on the copy; the end of the run
# writes the copy, never the administrator's file.
port1=$(free_port)
printf '[PC]\nRemote=%s\n' "$port1" >"$work/etc/lobby.INI"
cp "$work/etc/lobby.INI" "$work/etc.before"
touch -d '-1 hour' "$work/etc/lobby.INI"
run_service lobby
[[ $run_code == 0 ]] || fail "first run ended with $run_code: $(cat "$work/err")"
[[ "$run_port" == "$port1" ]] || fail "first run listened on '$run_port', not $port1"
grep -q "settings copied from $work/etc/lobby.INI to $work/state/lobby.INI" "$work/out" ||
  fail "first run did not say it copied the settings: $(cat "$work/out")"
grep -q '^Columns=' "$work/state/lobby.INI" || fail "the copy was not written at the end"
cmp -s "$work/etc/lobby.INI" "$work/etc.before" || fail "the administrator's file was changed"

# What the last run wrote is kept while the administrator's file is older.
port2=$(free_port)
sed -i "s/^Remote=.*/Remote=$port2/" "$work/state/lobby.INI"
run_service lobby
[[ $run_code == 0 ]] || fail "second run ended with $run_code: $(cat "$work/err")"
[[ "$run_port" == "$port2" ]] || fail "second run listened on '$run_port', not the copy's $port2"
grep -q "settings copied" "$work/out" && fail "second run copied the older file again"

# An edit of the administrator's file wins.
port3=$(free_port)
printf '[PC]\nRemote=%s\n' "$port3" >"$work/etc/lobby.INI"
touch -d '+1 minute' "$work/etc/lobby.INI"
run_service lobby
[[ $run_code == 0 ]] || fail "third run ended with $run_code: $(cat "$work/err")"
[[ "$run_port" == "$port3" ]] || fail "third run listened on '$run_port', not the edited $port3"

# SIGNVIEW_OPTIONS are added, split at blanks.
port4=$(free_port)
SIGNVIEW_OPTIONS="--port $port4 --columns 120" run_service lobby
[[ "$run_port" == "$port4" ]] || fail "SIGNVIEW_OPTIONS' port not used: '$run_port'"
grep -q '^Columns=1$' "$work/state/lobby.INI" || fail "SIGNVIEW_OPTIONS' --columns 120 not saved"

# A wall file (sections [sign NAME]) is run with --wall. The program here
# only prints what it was given.
printf '[sign left]\nRemote=10001\n[sign right]\nRemote=10002\n' >"$work/etc/wall.INI"
args=$(LUMIDOT_SIGNVIEW=/bin/echo "$launcher" wall | tail -n 1)
[[ "$args" == "--headless --wall $work/state/wall.INI" ]] || fail "wall file run as: $args"
args=$(LUMIDOT_SIGNVIEW=/bin/echo "$launcher" lobby | tail -n 1)
[[ "$args" == "--headless --settings $work/state/lobby.INI" ]] || fail "settings file run as: $args"

# Refusals: no file, a name with a slash, no state folder.
code=0
err=$("$launcher" nothere 2>&1 >/dev/null) || code=$?
[[ $code == 1 && "$err" == *"$work/etc/nothere.INI does not exist"* ]] ||
  fail "a missing file gave code $code: $err"
code=0
"$launcher" ../lobby >/dev/null 2>&1 || code=$?
[[ $code == 2 ]] || fail "the name ../lobby gave code $code"
code=0
err=$(env -u STATE_DIRECTORY "$launcher" lobby 2>&1 >/dev/null) || code=$?
[[ $code != 0 && "$err" == *"STATE_DIRECTORY is not set"* ]] ||
  fail "no state folder gave code $code: $err"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the service's program copies, keeps and runs its settings as documented"
