#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, stripped and hardened programs, the
# description and copyright, the desktop entry, the AppStream data, lintian (no errors, no
# hardening, copyright or description tags), and that the piece type is found by name and by
# magic once the package's files are in a test prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
tools/package.sh
build=${VRN_PACKAGE_BUILD_DIR:-build-package}
deb=$(ls dist/morvella_*.deb | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- file list"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | sort >"$work/files"
if ! diff -u <(sort packaging/files.txt) "$work/files"; then
    echo "the package's files differ from packaging/files.txt" >&2
    exit 1
fi
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in "$root/usr/bin/vrn" "$root/usr/bin/vrn-cli"; do
    if file "$program" | grep -q "not stripped"; then
        echo "$program is not stripped" >&2
        exit 1
    fi
done
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" || {
    echo "Depends lacks the Qt libraries found by dpkg-shlibdeps" >&2
    exit 1
}

echo "-- description and copyright"
# The extended description is packaging/description, every character of it.
dpkg-deb -f "$deb" Description | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/description"
if ! diff -u packaging/description "$work/description"; then
    echo "the package's description differs from packaging/description" >&2
    exit 1
fi
notice=$(sed -n 's/^Copyright: //p' "$root/usr/share/doc/morvella/copyright")
grep -qxF "Copyright (C) $notice" LICENSE || {
    echo "LICENSE does not carry the notice of debian/copyright: $notice" >&2
    exit 1
}

echo "-- hardening"
# Every compile of the package had Debian's hardening flags (the C preprocessor's too).
commands=$(grep -c '"command":' "$build/compile_commands.json")
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Werror; do
    with=$(grep '"command":' "$build/compile_commands.json" | grep -c -- " $flag " || true)
    if [ "$with" -ne "$commands" ]; then
        echo "$((commands - with)) of $commands compile commands lack $flag" >&2
        exit 1
    fi
done
# PIE, stack protector, read-only relocations and immediate binding; the fortified functions
# are lintian's (below). Debian 12's flags give no control flow protection.
hardening-check --nofortify --nocfprotection "$root/usr/bin/vrn" \
    "$root/usr/bin/vrn-cli"

echo "-- validators"
desktop-file-validate "$root/usr/share/applications/vrn.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.morvella.vrn.metainfo.xml"
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" |
    tee "$work/lintian" || true
if grep -q '^E:' "$work/lintian"; then
    echo "lintian reports errors" >&2
    exit 1
fi
if grep -E ': (hardening-|copyright-|extended-description-|description-)' "$work/lintian"; then
    echo "lintian reports the hardening, copyright or description tags above" >&2
    exit 1
fi

echo "-- piece type in a test prefix"
update-mime-database "$root/usr/share/mime" 2>/dev/null
for name in setup001.VRN setup.001 setup001.dat; do
    # The start of a first piece: the magic, the continuation flag and the piece number.
    printf '<VrN>\001\000\000\000\001\000\000\000' >"$work/$name"
    head -c 1000 /dev/zero >>"$work/$name"
done
head -c 4096 /dev/urandom >"$work/unrelated.bin"
type_of() {
    HOME="$work" XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
        gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'
}
for name in setup001.VRN setup.001 setup001.dat unrelated.bin; do
    found=$(type_of "$work/$name")
    echo "$name: $found"
    if [ "$name" = unrelated.bin ]; then
        [ "$found" != application/x-morvella-piece ] || exit 1
    else
        [ "$found" = application/x-morvella-piece ] || exit 1
    fi
done
echo "package checks passed"
