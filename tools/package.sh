#!/usr/bin/env bash
# Builds the Debian package into dist/: a Release build installed under /usr, stripped, its
# run-time dependencies found by dpkg-shlibdeps. Install it with apt-get install ./dist/<name>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build package
build=${VRN_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DVRN_BUILD_GUI=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$PWD/cpack")
mkdir -p dist
for deb in "$build"/cpack/*.deb; do
    rm -f "dist/$(basename "$deb")"
    cp "$deb" dist/
    echo "dist/$(basename "$deb")"
done
