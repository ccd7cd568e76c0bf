#!/usr/bin/env bash
# Checks that the Debian package is reproducible: tools/package.sh builds it again in another
# clean build folder, and the two .deb files must be the same bytes. With DEB (a package built
# from a clean folder, as .ci/run does) only the second build is made. Says what differs.
#   tools/check_reproducible.sh [DEB]
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_clean() { # FOLDER: a package from a new build folder; prints the .deb's path
    rm -rf "$1"
    VRN_PACKAGE_BUILD_DIR=$1 VRN_PACKAGE_OUT_DIR=$1/dist tools/package.sh >"$work/log" 2>&1 || {
        cat "$work/log" >&2
        exit 1
    }
    ls "$1"/dist/morvella_*.deb
}

first=${1:-}
[ -n "$first" ] || first=$(build_clean build-repro-1)
second=$(build_clean build-repro-2)
first=$(realpath "$first") second=$(realpath "$second")
if cmp "$first" "$second"; then
    echo "$first and $second are the same bytes"
    exit 0
fi

echo "$first and $second differ:" >&2
for side in a b; do mkdir -p "$work/$side"; done
(cd "$work/a" && ar x "$first")
(cd "$work/b" && ar x "$second")
diff <(ar tv "$first") <(ar tv "$second") >&2 || true
for a in "$work"/a/*; do
    b=$work/b/$(basename "$a")
    cmp "$a" "$b" >&2 || true
    case $a in *.tar.*) ;; *) continue ;; esac
    # Times, owners, modes and order of the members, then the contents of each file.
    diff <(tar tvf "$a") <(tar tvf "$b") >&2 || true
    mkdir -p "$a.x" "$b.x"
    tar xf "$a" -C "$a.x"
    tar xf "$b" -C "$b.x"
    diff -r "$a.x" "$b.x" >&2 || true
done
exit 1
