#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root and runs it there:
# debootstrap --variant=minbase bookworm into a temporary folder, then in
# a chroot `apt-get install ./lumidot-tools_….deb`, and checks that
#   - signview --version and signsend --version answer, man -w finds the
#     pages, the menu entries and icons are where the menus look;
#   - signview --headless (as root, without --settings) takes a packet from
#     signsend and serves it in /state.json, keeps its settings in
#     ~/.config/lumidot and names the file in its log;
#   - the service's program /usr/libexec/lumidot/signview-headless runs signview
#     as an unprivileged user on a copy of /etc/lumidot/NAME.INI, as the
#     unit signview-headless@NAME does;
#   - systemd itself, booted in namespaces of its own on that root, runs
#     the unit signview-headless@hall: a packet reaches it, it stops with
#     exit code 0 and writes its copy of the settings;
#   - apt-get purge removes every file.
#
#   sudo scripts/check-package-install.sh [DEB]
#
# DEB defaults to the package scripts/package.sh made (build-package/).
# Needs root (debootstrap, chroot, mounts), debootstrap and the network
# (Debian's mirror; LUMIDOT_DEBIAN_MIRROR names another). It takes about
# four minutes, most of them debootstrap's and apt's downloads:
# LUMIDOT_ROOT_CACHE=FILE.tar keeps the bare root there and starts from it
# next time. Not part of ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

if [[ $(id -u) -ne 0 ]]; then
  echo "check-package-install.sh: needs root (debootstrap, chroot, mount); run it with sudo" >&2
  exit 2
fi
deb=${1:-$(find build-package -maxdepth 1 -name 'lumidot-tools_*.deb' 2>/dev/null | sort | tail -n 1)}
if [[ -z "$deb" || ! -f "$deb" ]]; then
  echo "check-package-install.sh: no package; make one with scripts/package.sh" >&2
  exit 2
fi
deb=$(realpath "$deb")
mirror=${LUMIDOT_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

work=$(mktemp -d /var/tmp/lumidot-check.XXXXXX)
root=$work/root
mounted=()
systemd_pid=
cleanup() {
  # systemd of the service check (its namespace ends with it).
  if [[ -n "$systemd_pid" ]]; then kill -KILL "$systemd_pid" 2>/dev/null || true; fi
  # Unmount first, newest first; rm stays on this file system, so a mount
  # left behind (the host's /dev) is never deleted.
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

step() { echo "== $* (at $(($(date +%s) - started)) s)"; }

if [[ -n "${LUMIDOT_ROOT_CACHE:-}" && -f "$LUMIDOT_ROOT_CACHE" ]]; then
  step "Unpacking the Debian 12 root from $LUMIDOT_ROOT_CACHE"
  mkdir -p "$root"
  tar -xpf "$LUMIDOT_ROOT_CACHE" -C "$root"
else
  step "debootstrap --variant=minbase bookworm from $mirror"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
  if [[ -n "${LUMIDOT_ROOT_CACHE:-}" ]]; then
    tar -cpf "$LUMIDOT_ROOT_CACHE" -C "$root" .
  fi
fi

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

step "apt-get install $(basename "$deb") (and man-db, for man -w)"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -qq man-db >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
in_root apt-get install -y "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }
echo "   $(grep -c '^Setting up' "$work/apt.log") packages set up"

# Free ports of this machine (the chroot shares its network).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

step "Running the installed programs"
cat >"$root/tmp/check.sh" <<'CHECK'
#!/bin/bash
# Runs inside the fresh root, as root. $1 and $2: free packet ports.
set -uo pipefail
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "   ok: $*"; }

for program in signview signsend; do
  if v=$("$program" --version); then ok "$v"; else fail "$program --version"; fi
  if p=$(man -w "$program"); then ok "man -w $program: $p"; else fail "man -w $program"; fi
done
for f in /usr/share/applications/signview.desktop /usr/share/applications/signsend.desktop \
  /usr/share/icons/hicolor/48x48/apps/lumidot.png /usr/share/icons/hicolor/128x128/apps/lumidot.png \
  /usr/share/icons/hicolor/scalable/apps/lumidot.svg /usr/lib/systemd/system/signview-headless@.service; do
  [[ -f "$f" ]] || fail "missing $f"
done
ok "menu entries, icons and the service's unit in place"

# get PORT PATH: the body of an HTTP GET, with bash's own TCP client. The
# body is read by its Content-Length: the server keeps the connection open.
get() {
  local line length=0
  exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$2" >&3
  while IFS= read -r -t 5 line <&3; do
    line=${line%$'\r'}
    [[ -z "$line" ]] && break
    if [[ "${line,,}" == content-length:* ]]; then length=${line#*: }; fi
  done
  if ((length > 0)); then timeout 5 head -c "$length" <&3; fi
  exec 3<&-
}
# wait_for FILE PATTERN: up to 10 s for a line of FILE to match.
wait_for() {
  for _ in $(seq 100); do
    grep -qs "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}

# signview without a window, as root and without --settings.
signview --headless --port "$1" --http 0 >/tmp/out 2>/tmp/err &
pid=$!
if ! wait_for /tmp/err 'the sign on http'; then
  fail "signview --headless did not start: $(cat /tmp/err)"
else
  ok "$(cat /tmp/err)"
  http=$(sed -n 's|.*the sign on http://127.0.0.1:\([0-9]*\)/.*|\1|p' /tmp/err)
  signsend --host 127.0.0.1 --port "$1" 'Hello from Debian 12' >/dev/null || fail "signsend"
  # The count goes up when the packet comes in, the text at the next tick.
  for _ in $(seq 100); do
    state=$(get "$http" /state.json)
    [[ "$state" == *'Hello from Debian 12'* ]] && break
    sleep 0.1
  done
  if [[ "$state" == *'"packets":1,'* && "$state" == *'Hello from Debian 12'* ]]; then
    ok "/state.json after one packet: $(grep -o '"packets":[0-9]*' <<<"$state"), $(grep -o '"text":{[^}]*}' <<<"$state")"
  else
    fail "/state.json: $state"
  fi
  kill -TERM "$pid"
  code=0
  wait "$pid" || code=$?
  if ((code == 0)); then ok "signview ended with 0 on SIGTERM"; else fail "signview's exit code $code"; fi
  if grep -q 'The settings are kept in /root/.config/lumidot/signview.INI' /tmp/out; then
    ok "its log named /root/.config/lumidot/signview.INI"
  else
    fail "log: $(cat /tmp/out)"
  fi
  [[ -f /root/.config/lumidot/signview.INI ]] || fail "no /root/.config/lumidot/signview.INI"
  [[ ! -e /usr/bin/signview.INI ]] || fail "settings written to /usr/bin"
  grep -q 'could not be read' /tmp/out && fail "fonts: $(cat /tmp/out)"
fi

# The service's program, as systemd would run it: an unprivileged user,
# its state folder, the file in /etc/lumidot.
mkdir -p /etc/lumidot /var/lib/lumidot/lobby
printf '[PC]\nRemote=%s\n' "$2" >/etc/lumidot/lobby.INI
chown nobody:nogroup /var/lib/lumidot/lobby
STATE_DIRECTORY=/var/lib/lumidot/lobby SIGNVIEW_OPTIONS="--columns 120" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
  /usr/libexec/lumidot/signview-headless lobby >/tmp/out 2>/tmp/err &
pid=$!
if wait_for /tmp/err "packets on port $2"; then
  ok "signview-headless lobby: $(cat /tmp/err)"
  kill -TERM "$pid"
  code=0
  wait "$pid" || code=$?
  if ((code == 0)); then ok "it ended with 0 on SIGTERM"; else fail "its exit code $code"; fi
  copy=/var/lib/lumidot/lobby/lobby.INI
  if grep -q '^Columns=1$' "$copy"; then
    ok "$copy written by user $(stat -c %U "$copy"); /etc/lumidot/lobby.INI as it was: $(tr '\n' ' ' </etc/lumidot/lobby.INI)"
  else
    fail "the copy: $(cat "$copy")"
  fi
else
  fail "signview-headless did not start: $(cat /tmp/out /tmp/err)"
  kill "$pid" 2>/dev/null
fi

exit $((failures > 0))
CHECK
code=0
in_root /bin/bash /tmp/check.sh "$(free_port)" "$(free_port)" || code=$?

# The unit itself, run by systemd: systemd and dbus installed in the root,
# the instance enabled, and systemd booted as the first process of PID,
# mount, cgroup, UTS and IPC namespaces of its own (the network is this
# machine's). Where this machine does not let systemd boot so, the step
# says it was skipped.
step "The service signview-headless@hall under systemd"
in_root apt-get install -y -qq systemd dbus >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
packet_port=$(free_port)
http_port=$(free_port)
printf '[PC]\nRemote=%s\n' "$packet_port" >"$root/etc/lumidot/hall.INI"
mkdir -p "$root/etc/systemd/system/signview-headless@hall.service.d"
printf '[Service]\nEnvironment="SIGNVIEW_OPTIONS=--http %s --columns 120"\n' "$http_port" \
  >"$root/etc/systemd/system/signview-headless@hall.service.d/options.conf"
in_root systemctl enable -q signview-headless@hall
cat >"$work/boot.sh" <<BOOT
#!/bin/bash
set -e
mount --make-rprivate /
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/tmp"
exec chroot "$root" /usr/bin/env -i container=lumidot-check PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  /lib/systemd/systemd --system --log-target=console --show-status=no
BOOT
unshare --pid --fork --mount --uts --ipc --cgroup bash "$work/boot.sh" >"$work/boot.log" 2>&1 &
unshare_pid=$!
in_systemd() { nsenter -t "$systemd_pid" -m -p -r -w "$@"; }
state=
for _ in $(seq 300); do
  systemd_pid=$(pgrep -P "$unshare_pid" -x systemd || true)
  if [[ -n "$systemd_pid" ]]; then
    state=$(in_systemd systemctl is-system-running 2>/dev/null || true)
    [[ "$state" == running || "$state" == degraded ]] && break
  fi
  sleep 0.1
done
if [[ "$state" != running && "$state" != degraded ]]; then
  echo "   SKIPPED: systemd does not boot in namespaces on this machine ($state):"
  tail -n 5 "$work/boot.log" | sed 's/^/     /'
else
  echo "   ok: systemd $state"
  for _ in $(seq 100); do
    in_systemd journalctl -q -u signview-headless@hall | grep -q "packets on port" && break
    sleep 0.1
  done
  in_systemd journalctl -q -o cat -u signview-headless@hall | sed 's/^/     /'
  in_root signsend --host 127.0.0.1 --port "$packet_port" 'Hello from systemd' >/dev/null ||
    { echo "FAIL: signsend to the service" >&2; code=1; }
  text=$(python3 - "$http_port" <<'PY'
import json, sys, time, urllib.request
for _ in range(100):
    try:
        state = json.load(urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/state.json", timeout=5))
        if state["text"]["text"].startswith("Hello"):
            break
    except OSError:
        pass
    time.sleep(0.1)
print(state["packets"], state["text"]["text"].rstrip("\x03"))
PY
  ) || true
  if [[ "$text" == "1 Hello from systemd" ]]; then
    echo "   ok: the service's /state.json: $text"
  else
    echo "FAIL: the service's /state.json: $text" >&2
    code=1
  fi
  main_pid=$(in_systemd systemctl show -p MainPID --value signview-headless@hall)
  uid=$(in_systemd grep '^Uid:' "/proc/$main_pid/status" | cut -f2)
  if [[ -n "$uid" && "$uid" != 0 ]]; then
    echo "   ok: signview runs as uid $uid, a user systemd made for it"
  else
    echo "FAIL: signview of the service runs as uid '$uid'" >&2
    code=1
  fi
  echo "   $(in_systemd systemd-analyze security --no-pager signview-headless@hall.service | tail -n 1)"
  in_systemd systemctl stop signview-headless@hall
  result=$(in_systemd systemctl show -p Result -p ExecMainStatus --value signview-headless@hall | tr '\n' ' ')
  copy=$root/var/lib/private/lumidot/hall/hall.INI
  if [[ "$result" == "success 0 " ]] && grep -q '^Columns=1$' "$copy"; then
    echo "   ok: stopped with exit code 0; /var/lib/lumidot/hall/hall.INI written (owner uid $(stat -c %u "$copy"))"
  else
    echo "FAIL: the service's end: $result; copy: $(cat "$copy" 2>&1)" >&2
    code=1
  fi
  in_systemd systemctl poweroff || true
fi
for _ in $(seq 100); do
  kill -0 "$unshare_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -n "$systemd_pid" ]]; then kill -KILL "$systemd_pid" 2>/dev/null || true; fi
wait "$unshare_pid" 2>/dev/null || true
systemd_pid=

step "apt-get purge lumidot-tools"
in_root apt-get purge -y -qq lumidot-tools >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; code=1; }
left=
for path in usr/bin/signview usr/bin/signsend usr/share/lumidot usr/libexec/lumidot \
  usr/share/doc/lumidot-tools usr/lib/systemd/system/signview-headless@.service; do
  if [[ -e "$root/$path" ]]; then left+=" /$path"; fi
done
if [[ -n "$left" ]]; then
  echo "FAIL: left after purge: $left" >&2
  code=1
else
  echo "   ok: no file of the package left"
fi

if ((code == 0)); then
  step "PASS: $(basename "$deb") installs, runs and leaves on a fresh Debian 12"
else
  step "FAIL: see the messages above"
fi
exit $code
