#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The arguments go to cmake;
# with -DVRN_WINE_TESTS=OFF among them Wine is neither installed nor used.
set -euo pipefail
cd "$(dirname "$0")/.."
groups=(test wine)
for arg in "$@"; do
    # cmake's false constants, in any case.
    case ${arg^^} in
        -DVRN_WINE_TESTS=OFF | -DVRN_WINE_TESTS=0 | -DVRN_WINE_TESTS=NO | -DVRN_WINE_TESTS=FALSE | \
            -DVRN_WINE_TESTS=N | -DVRN_WINE_TESTS:BOOL=OFF | -DVRN_WINE_TESTS:BOOL=0 | \
            -DVRN_WINE_TESTS:BOOL=NO | -DVRN_WINE_TESTS:BOOL=FALSE | -DVRN_WINE_TESTS:BOOL=N)
            groups=(test)
            ;;
        -DVRN_WINE_TESTS=* | -DVRN_WINE_TESTS:BOOL=*) groups=(test wine) ;;
    esac
done
tools/deps.sh "${groups[@]}"
build=${VRN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRN_BUILD_GUI=ON \
    -DBUILD_TESTING=ON "$@"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
