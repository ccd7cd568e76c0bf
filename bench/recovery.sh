#!/usr/bin/env bash
# Times the recovery files, side by side in one run: the split with `--recovery 10` against the
# same split without it, and the recovery files alone (the difference) against `par2 create`
# over the same pieces with the same block size and block count; then the repair of one lost
# piece by `vrn-cli repair` against `par2 repair`. Writes a Markdown table of medians.
#
# Needs par2 (Debian: par2), python3, and a vrn-cli (--cli, default build/src/cli/vrn-cli).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CLI=$ROOT/build/src/cli/vrn-cli
SIZE=256    # MiB
PIECE=8M    # --bytes of every split: 10 % of 32 pieces covers three lost ones
RUNS=3
BASE=/dev/shm
OUT=$ROOT/bench/recovery-results.md

while [[ $# -gt 0 ]]; do
    case $1 in
        --cli) CLI=$2; shift ;;
        --size) SIZE=$2; shift ;;
        --piece) PIECE=$2; shift ;;
        --runs) RUNS=$2; shift ;;
        --dir) BASE=$2; shift ;;
        --out) OUT=$2; shift ;;
        -h | --help)
            echo "usage: bench/recovery.sh [--cli PATH] [--size MiB] [--piece SIZE] [--runs N] [--dir DIR] [--out FILE]"
            exit 0 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

command -v par2 >/dev/null || { echo "par2 is not installed" >&2; exit 1; }
WORK=$(mktemp -d "$BASE/vrn-recovery-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
head -c $((SIZE << 20)) /dev/urandom >"$WORK/data.bin"

# The median wall time in seconds of RUNS runs of "$@", each after the preparation in $PREP.
median() {
    python3 - "$RUNS" "$PREP" "$@" <<'PY'
import statistics, subprocess, sys, time
runs, prep, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
times = []
for _ in range(runs):
    subprocess.run(["bash", "-c", prep], check=True)
    start = time.monotonic()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times.append(time.monotonic() - start)
print(f"{statistics.median(times):.2f}")
PY
}

PREP="rm -rf '$WORK/p' && mkdir '$WORK/p'"
plain=$(median "$CLI" -q split --bytes "$PIECE" "$WORK/data.bin" "$WORK/p")
with=$(median "$CLI" -q split --bytes "$PIECE" --recovery 10 "$WORK/data.bin" "$WORK/p")

# The block size and count of our set, for par2 to make the same.
read -r block count < <(python3 - "$WORK/p" <<'PY'
import glob, os, re, struct, sys
folder = sys.argv[1]
index = open(os.path.join(folder, "data.bin.par2"), "rb").read()
at = index.find(b"PAR 2.0\0Main\0\0\0\0")
block = struct.unpack_from("<Q", index, at + 16)[0]
count = sum(int(m.group(1)) for name in glob.glob(os.path.join(folder, "*.vol*.par2"))
            if (m := re.search(r"\+(\d+)\.par2$", name)))
print(block, count)
PY
)
PREP="rm -f '$WORK'/p/*.par2"
par2create=$(median par2 create -q -s"$block" -c"$count" -n1 "$WORK/p/x.par2" \
    $(cd "$WORK/p" && ls data*.VRN | sed "s|^|$WORK/p/|"))
ours=$(python3 -c "print(f'{$with - $plain:.2f}')")

# One lost piece rebuilt, from our set.
mkdir "$WORK/q"
"$CLI" -q split --bytes "$PIECE" --recovery 10 "$WORK/data.bin" "$WORK/q"
PREP="rm -f '$WORK/q/data002.VRN' '$WORK'/q/*.1"
ourrepair=$(median "$CLI" repair "$WORK/q/data001.VRN")
par2repair=$(median par2 repair -q "$WORK/q/data.bin.par2")

{
    echo "Recovery files, $SIZE MiB in pieces of $PIECE (block $block bytes, $count recovery blocks), $(nproc) cores, median of $RUNS runs, in $BASE:"
    echo
    echo "| job | ours (s) | peer (s) | ratio |"
    echo "|---|---:|---:|---:|"
    echo "| split with --recovery 10 / without | $with | $plain | $(python3 -c "print(f'{$with / $plain:.2f}')") |"
    echo "| 10 % recovery alone / par2 create | $ours | $par2create | $(python3 -c "print(f'{$ours / $par2create:.2f}')") |"
    echo "| repair of one lost piece / par2 repair | $ourrepair | $par2repair | $(python3 -c "print(f'{$ourrepair / $par2repair:.2f}')") |"
} >"$OUT"
cat "$OUT"
