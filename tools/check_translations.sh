#!/usr/bin/env bash
# The message catalogues are complete and hold every text of the sources: each po file compiles
# with msgfmt --check and has no untranslated or fuzzy entry; every Tr and TrNoop text of the
# sources is translated in each language (all po/<lang>*.po files together); po/vrn.pot holds
# the same texts as the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for po in po/*.po; do
    if ! stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1); then
        echo "$stats" >&2
        echo "$po does not compile" >&2
        failed=1
        continue
    fi
    echo "$po: $stats"
    if grep -qE 'fuzzy|untranslated' <<<"$stats"; then
        echo "$po has fuzzy or untranslated entries" >&2
        failed=1
    fi
done

tools/make_pot.sh "$work/sources.pot" 2>/dev/null
languages=$(for po in po/*.po; do basename "$po" .po | sed 's/-.*//'; done | sort -u)
for lang in $languages; do
    shopt -s nullglob
    files=(po/"$lang".po po/"$lang"-*.po)
    shopt -u nullglob
    msgcat --use-first -o "$work/$lang.po" "${files[@]}"
    if ! msgcmp "$work/$lang.po" "$work/sources.pot" 2>"$work/missing"; then
        cat "$work/missing" >&2
        echo "texts of the sources missing from po/$lang*.po (above)" >&2
        failed=1
    fi
done

for pair in "po/vrn.pot $work/sources.pot" "$work/sources.pot po/vrn.pot"; do
    read -r def ref <<<"$pair"
    if ! msgcmp --use-untranslated "$def" "$ref" >/dev/null 2>&1; then
        echo "po/vrn.pot is out of date: run tools/make_pot.sh" >&2
        failed=1
        break
    fi
done
exit $failed
