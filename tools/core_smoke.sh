#!/usr/bin/env bash
# A split, a verify, a repair and a merge with the given vrn-cli, in a temporary folder: the
# program of a build without Qt works end to end. Usage: tools/core_smoke.sh <path-to-vrn-cli>
set -euo pipefail
cli=$(realpath "${1:?usage: tools/core_smoke.sh <path-to-vrn-cli>}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir pieces rebuilt
head -c 3500000 /dev/urandom >data.bin
"$cli" -q split --size 1 --no-header --batch --checksum --recovery 50 data.bin pieces </dev/null
"$cli" verify pieces/Merge.bat >/dev/null
rm pieces/data002.VRN
"$cli" repair pieces/data.bin.par2 >/dev/null
"$cli" -q merge pieces/Merge.bat rebuilt </dev/null
cmp data.bin rebuilt/data.bin
"$cli" -q split --size 1 data.bin pieces-h 2>/dev/null && exit 1  # no such folder: refused
mkdir pieces-h
"$cli" -q split --size 1 data.bin pieces-h </dev/null
"$cli" -q -y merge pieces-h/data001.VRN rebuilt </dev/null
cmp data.bin rebuilt/data.bin
echo "core smoke: split, verify, repair and merge with $(basename "$cli")"
