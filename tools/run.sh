#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
build=${VRN_BUILD_DIR:-build}
# Only the programs: the tests need more packages (tools/test.sh installs those).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRN_BUILD_GUI=ON \
    -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/src/ui/vrn" ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display: start the desktop program inside one (for example: xvfb-run $build/src/ui/vrn)," >&2
        echo "or use the terminal front end: $build/src/cli/vrn-cli --help" >&2
        exit 0
    fi
    exec "$build/src/ui/vrn" "$@"
fi
echo "Built. The terminal front end: $build/src/cli/vrn-cli --help"
