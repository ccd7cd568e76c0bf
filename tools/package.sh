#!/usr/bin/env bash
# Builds the Debian package into dist/: a Release build installed under /usr, stripped, its
# run-time dependencies found by dpkg-shlibdeps. Install it with apt-get install ./dist/<name>.deb.
#
# The build uses Debian's hardening flags (dpkg-buildflags with hardening=+all) and is
# reproducible: the same commit gives the same bytes in any build folder. Every time in the
# package is SOURCE_DATE_EPOCH, the time of the last commit (the changelog's date without git).
#   VRN_PACKAGE_BUILD_DIR  the build folder (build-package)
#   VRN_PACKAGE_OUT_DIR    where the .deb is copied (dist)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build package
build=${VRN_PACKAGE_BUILD_DIR:-build-package}
out=${VRN_PACKAGE_OUT_DIR:-dist}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
    fi
fi
export SOURCE_DATE_EPOCH
# The build does not depend on the caller's locale, time zone or umask.
export LC_ALL=C.UTF-8 TZ=UTC
umask 022

# dpkg-buildflags maps this folder to "." (-ffile-prefix-map); the build folder gets a fixed
# name too, so that its path never reaches the binaries.
mkdir -p "$build"
build_abs=$(cd "$build" && pwd -P)
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cxxflags="$CPPFLAGS $CXXFLAGS -ffile-prefix-map=$build_abs=./build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DVRN_BUILD_GUI=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
    -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS"
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$PWD/cpack")
mkdir -p "$out"
for deb in "$build"/cpack/*.deb; do
    rm -f "$out/$(basename "$deb")"
    cp "$deb" "$out/"
    echo "$out/$(basename "$deb")"
done
