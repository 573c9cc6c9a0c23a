#!/usr/bin/env bash
# Makes the Debian package lumidot-tools_<version>-1_<arch>.deb: a Release
# build for the prefix /usr in its own folder (build-package, or the folder
# given), with Debian's build flags (hardening on), then cpack. Prints the
# package's path last; lintian's findings before it.
#
#   scripts/package.sh [BUILD_DIR]
#   sudo apt-get install ./build-package/lumidot-tools_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${1:-build-package}

# Debian's compiler and linker flags, as a package of the archive gets them:
# stack protector, fortified libc calls, format checks, relro and bindnow.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Release, but optimised as Debian's flags say (-O2) rather than CMake's -O3.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DLUMIDOT_BUILD_TESTS=OFF -DLUMIDOT_BUILD_BENCH=OFF -DLUMIDOT_BUILD_PACKAGE=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/lumidot-tools_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/lumidot-tools_*.deb)
lintian --info "$deb" || { echo "package.sh: lintian reports errors in $deb" >&2; exit 1; }
echo "$deb"
