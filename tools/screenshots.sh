#!/usr/bin/env bash
# Renders the README's screenshots (docs/*.png) from the real dialogs, offscreen.
# Usage: tools/screenshots.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${VRN_BUILD_DIR:-build}}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vrn-screenshots
mkdir -p docs
QT_QPA_PLATFORM=offscreen "$build/src/ui/vrn-screenshots" docs
