#!/usr/bin/env bash
# Fails when a host of the engine (src/ui, src/cli) compares a message's text or caption to learn
# what the message is: hosts decide by the question's kind and only show its text and caption,
# which may come from a message catalogue.
set -euo pipefail
export LC_ALL=C
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

status=0
while IFS= read -r -d '' file; do
    # A comparison beside a message's text or caption, or beside a Japanese literal.
    if perl -ne '
        next if m{^\s*//};
        my $cmp = qr/(==|!=|\.compare\(|starts_with\(|ends_with\(|\.find\(|\.rfind\(|strcmp\()/;
        my $msg = qr/\b(strCaption|m_strCaption|kCaption\w*|kText\w*|m_strText|IsStopQuestion)\b/;
        my $ja = qr/"[^"]*[\x80-\xff][^"]*"/;
        if (/$cmp/ && (/$msg/ || /$ja\s*(==|!=)/ || /(==|!=)\s*$ja/)) {
            print "$ARGV:$.: $_"; $found = 1;
        }
        END { exit($found ? 1 : 0) }' "$file"; then
        :
    else
        status=1
    fi
done < <(find "$root/src/ui" "$root/src/cli" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

if [ "$status" -ne 0 ]; then
    echo "a host reads a message's text or caption; decide by Question::m_kind instead" >&2
fi
exit "$status"
