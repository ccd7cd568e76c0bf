#!/usr/bin/env bash
# Writes the catalogue's template (po/vrn.pot, or the file named) from every Tr and TrNoop text
# of the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-po/vrn.pot}
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"${out}.files"
xgettext --files-from="${out}.files" --language=C++ --from-code=UTF-8 \
    --keyword= --keyword=Tr:1 --keyword=TrNoop:1 --flag=Tr:1:no-c-format \
    --flag=TrNoop:1:no-c-format --add-location=file --sort-by-file \
    --package-name=Morvella --msgid-bugs-address=https://github.com/morvella/vrn/issues -o "$out"
rm -f "${out}.files"
