#!/usr/bin/env bash
# Renders the README's screenshots (docs/*.png) from the real dialogs, offscreen: in Japanese
# (the C locale) and in English (docs/*-en.png, from a catalogue compiled from po/en*.po).
# Usage: tools/screenshots.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${VRN_BUILD_DIR:-build}}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target vrn-screenshots
mkdir -p docs
LC_ALL=C LANGUAGE= QT_QPA_PLATFORM=offscreen "$build/src/ui/vrn-screenshots" docs

catalogue=$(mktemp -d)
trap 'rm -rf "$catalogue"' EXIT
mkdir -p "$catalogue/en/LC_MESSAGES"
msgcat --use-first -o "$catalogue/en.po" po/en*.po
msgfmt --check -o "$catalogue/en/LC_MESSAGES/vrn.mo" "$catalogue/en.po"
english=en_US.UTF-8
locale -a | grep -qix 'en_US.utf-\?8' || english=C.UTF-8
LC_ALL=$english LANGUAGE=en QT_QPA_PLATFORM=offscreen \
    "$build/src/ui/vrn-screenshots" docs en "$catalogue"
