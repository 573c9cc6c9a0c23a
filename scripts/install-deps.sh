#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the
# Lumidot tools needs. Does nothing when all of them are already there.
set -euo pipefail

packages=(
  g++ make cmake ninja-build pkg-config
  qt6-base-dev qt6-websockets-dev libgl-dev
  libsimpleini-dev libgif-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  fonts-liberation xvfb xauth netcat-openbsd curl jq
  hyperfine
  python3
  chromium
  # the sign studio's page: the engine compiled to WebAssembly (its tools
  # run on Debian's node with Debian's acorn)
  emscripten
  tshark wireshark-common
  # the Debian package: its icons (Qt SVG), its dependencies (dpkg-shlibdeps)
  # and the checks of its contents (systemd for systemd-analyze)
  qt6-svg-dev dpkg-dev lintian desktop-file-utils man-db systemd
)
# Extra packages a caller may ask for (for example the browser tests).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# tshark's package asks whether ordinary users may capture; the tests only
# read capture files, so no.
echo "wireshark-common wireshark-common/install-setuid boolean false" |
  "${sudo[@]}" debconf-set-selections
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
