#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, or when a Qt-free layer reaches
# Qt. The same holds for the tests of each layer (tests/<layer>), which may also include the
# test helpers of tests/support. The layers, lowest first, and what each may include:
#   platform  -> platform
#   pieces    -> pieces platform
#   merge     -> merge pieces platform
#   recovery  -> recovery pieces platform
#   app       -> app platform
#   engine    -> engine recovery merge pieces app platform
#   res       -> res platform
#   cli       -> cli engine recovery merge pieces app platform
#   ui        -> every layer (the desktop host)
set -euo pipefail
export LC_ALL=C
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

allowed() {
    case $1 in
        platform) echo "platform" ;;
        pieces) echo "pieces platform" ;;
        merge) echo "merge pieces platform" ;;
        recovery) echo "recovery pieces platform" ;;
        app) echo "app platform" ;;
        engine) echo "engine recovery merge pieces app platform" ;;
        res) echo "res platform" ;;
        cli) echo "cli engine recovery merge pieces app platform" ;;
        ui) echo "ui res engine recovery merge pieces app platform" ;;
        *) return 1 ;;
    esac
}

status=0

# check_file FILE LAYER ALLOWED-ROOTS
check_file() {
    local file=$1 layer=$2 ok=$3 line target top
    while IFS=: read -r line target; do
        top=${target%%/*}
        [ "$top" = "$target" ] && continue # a header beside the file
        if ! grep -qw -- "$top" <<<"$ok"; then
            echo "${file#"$root/"}:$line: includes \"$target\" of $top, above $layer" >&2
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
    if [ "$layer" != ui ] &&
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" >/dev/null; then
        echo "${file#"$root/"}: includes Qt in the Qt-free layer $layer" >&2
        status=1
    fi
}

for dir in "$root"/src/*/; do
    layer=$(basename "$dir")
    if ! ok=$(allowed "$layer"); then
        echo "src/$layer: a folder that is no layer" >&2
        status=1
        continue
    fi
    while IFS= read -r -d '' file; do
        check_file "$file" "$layer" "$ok"
    done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

# The tests of a layer; tests/gui drives the whole program, tests/cli the program or its library.
for layer in platform pieces merge recovery app engine cli; do
    [ -d "$root/tests/$layer" ] || continue
    while IFS= read -r -d '' file; do
        check_file "$file" "$layer" "$(allowed "$layer") support"
    done < <(find "$root/tests/$layer" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

if [ $status -eq 0 ]; then
    echo "layers: every include runs downward"
fi
exit $status
