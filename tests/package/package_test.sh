#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR VERSION INSTALL_PREFIX
#
# Makes the Debian package from the build folder (cpack, as
# scripts/package.sh does from its Release build) and checks it: the control
# fields, every file with its owner and mode, the menu entries
# (desktop-file-validate) and their icons, the manual pages, the service
# (systemd-analyze verify, where systemd-analyze is at hand), lintian (no
# error), and the programs run from the unpacked package: their version,
# their fonts, and the settings in the configuration folder, named in the
# log on the first start.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
install_prefix=$4  # the build's: its font folder is the programs' last resort

work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- The package ---------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/pkg/lumidot-tools_${version}-1_${arch}.deb
if [[ ! -f "$deb" ]]; then
  echo "FAIL: cpack made no $deb:" >&2
  ls "$work/pkg" >&2
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == lumidot-tools ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version-1" ]] || fail "Version is '$(field Version)', not $version-1"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
# Computed from the programs' libraries (dpkg-shlibdeps), not written by hand.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 \
  libsimpleini1; do
  [[ ", $(field Depends)," == *", $library ("* ]] || fail "Depends lacks $library: $(field Depends)"
done

# --- Files, owners and modes ---------------------------------------------
# Programs, the service's program, and every other file with its mode; the
# documentation follows the source tree, so a new page is shipped too.
expected=$(
  {
    printf '%s\n' \
      '-rwxr-xr-x ./usr/bin/signview' \
      '-rwxr-xr-x ./usr/bin/signsend' \
      '-rwxr-xr-x ./usr/libexec/lumidot/signview-headless' \
      '-rw-r--r-- ./usr/lib/systemd/system/signview-headless@.service' \
      '-rw-r--r-- ./usr/share/applications/signview.desktop' \
      '-rw-r--r-- ./usr/share/applications/signsend.desktop' \
      '-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/lumidot.png' \
      '-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/lumidot.png' \
      '-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/lumidot.svg' \
      '-rw-r--r-- ./usr/share/lumidot/fonts/Lumidot_10_v_1_00.bin' \
      '-rw-r--r-- ./usr/share/lumidot/fonts/Lumidot_v_1_00.bin' \
      '-rw-r--r-- ./usr/share/lumidot/fonts/Lumidot_1_02_20.bin' \
      '-rw-r--r-- ./usr/share/man/man1/signview.1.gz' \
      '-rw-r--r-- ./usr/share/man/man1/signsend.1.gz' \
      '-rw-r--r-- ./usr/share/lintian/overrides/lumidot-tools' \
      '-rw-r--r-- ./usr/share/doc/lumidot-tools/copyright' \
      '-rw-r--r-- ./usr/share/doc/lumidot-tools/changelog.Debian.gz' \
      '-rw-r--r-- ./usr/share/doc/lumidot-tools/README.md' \
      '-rw-r--r-- ./usr/share/doc/lumidot-tools/fonts/README.md' \
      '-rw-r--r-- ./usr/share/doc/lumidot-tools/fonts/OFL.txt'
    (cd "$source" && find docs -type f -not -path 'docs/man/*' && find fonts/specimens -type f) |
      sed 's|^|-rw-r--r-- ./usr/share/doc/lumidot-tools/|'
    # The sign studio's page, when the build made it (emscripten installed).
    if [[ -f "$build/bin/studio/studio-engine.js" ]]; then
      for f in index.html studio.css studio.js studio-engine.js; do
        echo "-rw-r--r-- ./usr/share/doc/lumidot-tools/studio/$f"
      done
    fi
  } | sort
)
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort)
if [[ "$actual" != "$expected" ]]; then
  fail "the package's files differ from the expected ones (< expected, > packed):"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
awk '$2 != "root/root" { print "FAIL: not owned by root: " $6; bad = 1 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "FAIL: folder mode " $1 ": " $6; bad = 1 }
     $6 !~ /^\.\/usr\// && $6 != "./" { print "FAIL: outside /usr: " $6; bad = 1 }
     END { exit bad }' <<<"$listing" >&2 || failures=$((failures + 1))

root=$work/root
dpkg-deb -x "$deb" "$root"

# --- Menu entries and icons -----------------------------------------------
for program in signview signsend; do
  entry=$root/usr/share/applications/$program.desktop
  desktop-file-validate "$entry" || fail "$program.desktop is not valid"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [[ -x "$root/usr/bin/${exec_line%% *}" ]] || fail "$program.desktop runs '$exec_line'"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [[ "$icon" == lumidot ]] || fail "$program.desktop shows icon '$icon'"
done
hicolor=$root/usr/share/icons/hicolor
python3 - "$hicolor" <<'PY' || failures=$((failures + 1))
import struct, sys, xml.etree.ElementTree as ET
folder = sys.argv[1]
bad = False
for size in (48, 128):
    with open(f"{folder}/{size}x{size}/apps/lumidot.png", "rb") as f:
        head = f.read(24)
    width, height = struct.unpack(">II", head[16:24])
    if head[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (size, size):
        print(f"FAIL: the {size} pixel icon is {width} x {height}", file=sys.stderr)
        bad = True
# The logo is a panel of 7 x 7 round LEDs.
svg = ET.parse(f"{folder}/scalable/apps/lumidot.svg").getroot()
leds = list(svg.iter("{http://www.w3.org/2000/svg}circle"))
if svg.tag != "{http://www.w3.org/2000/svg}svg" or len(leds) != 49:
    print(f"FAIL: the scalable icon is no SVG with the logo's 49 LEDs ({len(leds)})",
          file=sys.stderr)
    bad = True
sys.exit(1 if bad else 0)
PY

# --- Manual pages ----------------------------------------------------------
for page in signview signsend; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$page.1.gz formats with warnings: $warnings"
  zgrep -q "Lumidot tools $version" "$root/usr/share/man/man1/$page.1.gz" ||
    fail "$page.1.gz does not carry the version $version"
done

# --- The service ------------------------------------------------------------
if command -v systemd-analyze >/dev/null; then
  # An instance of the template, checked against the unpacked package (its
  # ExecStart must exist there); units of the system it would pull in are
  # not in that root, hence no recursive errors.
  systemd-analyze verify --man=no --root="$root" --recursive-errors=no \
    signview-headless@check.service || fail "systemd-analyze verify rejects the service"
else
  echo "systemd-analyze is missing: the service file is not verified"
fi

# --- lintian -----------------------------------------------------------------
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian reports errors:"
  cat "$work/lintian.log" >&2
elif grep -q '^[WE]:' "$work/lintian.log"; then
  echo "lintian warnings:"
  grep '^[WE]:' "$work/lintian.log"
fi

# --- The programs, run from the unpacked package ---------------------------
# One spelling everywhere: the package's version is what the programs say.
for program in signview signsend; do
  got=$("$root/usr/bin/$program" --version)
  [[ "$got" == "$program $version" ]] || fail "$program --version says '$got', not '$program $version'"
done

# An installed signview keeps its settings in the configuration folder
# (even as root, who could write usr/bin), names the file in its log on
# the first start, and finds its fonts in usr/share/lumidot/fonts beside
# its folder. (Fonts in the build prefix's folder, the last resort, would
# hide fonts missing from the package: then that is not checked.)
export XDG_CONFIG_HOME=$work/config
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
http_port=
for _ in 1 2 3; do  # a port taken meanwhile by another program: try another
  port=$(free_port)
  "$root/usr/bin/signview" --headless --port "$port" --http 0 >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 100); do
    http_port=$(sed -n 's|.*the sign on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/err")
    [[ -n "$http_port" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n "$http_port" ]] && break
  wait "$pid" || true
  pid=
done
if [[ -z "$http_port" ]]; then
  fail "the unpacked signview did not start: $(cat "$work/err")"
else
  "$root/usr/bin/signsend" --host 127.0.0.1 --port "$port" 'Hello' >/dev/null ||
    fail "the unpacked signsend could not send"
  state=$(python3 - "$http_port" <<'PY'
import json, sys, time, urllib.request
url = f"http://127.0.0.1:{sys.argv[1]}/state.json"
# The count goes up when the packet comes in, the text at the next tick.
for _ in range(100):
    state = json.load(urllib.request.urlopen(url, timeout=5))
    if state["text"]["text"].startswith("Hello"):
        break
    time.sleep(0.1)
print(state["packets"], state["text"]["text"])
PY
  )
  [[ "$state" == "1 Hello"* ]] || fail "state.json after one packet: $state"
  kill -TERM "$pid"
  code=0
  wait "$pid" || code=$?
  pid=
  [[ $code == 0 ]] || fail "signview ended with $code: $(cat "$work/err")"
  settings=$XDG_CONFIG_HOME/lumidot/signview.INI
  grep -qF "The settings are kept in $settings" "$work/out" ||
    fail "the first start did not name $settings in the log: $(cat "$work/out")"
  [[ -f "$settings" ]] || fail "no settings written to $settings"
  [[ ! -e "$root/usr/bin/signview.INI" ]] || fail "settings written beside the installed program"
  if [[ -e "$install_prefix/share/lumidot/fonts/Lumidot_10_v_1_00.bin" ]]; then
    echo "$install_prefix/share/lumidot/fonts holds the fonts: the package's are not checked"
  elif grep -q "could not be read" "$work/out"; then
    fail "a font file was not found: $(cat "$work/out")"
  fi
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "$(basename "$deb"): contents, menu entries, manual pages, service and programs as expected"
