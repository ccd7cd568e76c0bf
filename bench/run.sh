#!/usr/bin/env bash
# Times vrn-cli's split and merges against the tools a user would use instead (split -b, cat,
# cp), side by side in one run, in tmpfs and on the disk, and writes a Markdown table of medians,
# ratios (ours / peer) and peak memory.
#
# vrn-cli puts every piece and every rebuilt file on the device (fsync) before it closes it, so
# each peer ends with `sync` of the files it wrote: both sides pay for the same writes.
#
# The places btrfs and xfs are loop images of those file systems, made on the disk and mounted
# for the run (as root; mkfs.btrfs and mkfs.xfs: apt-get install btrfs-progs xfsprogs), where a
# split without headers shares its pieces' blocks with the file split. On every place but tmpfs
# the split is also timed against a direct write of the same bytes (dd oflag=direct): the
# device's own limit.
#
# Needs hyperfine and GNU time (Debian: apt-get install hyperfine time), cmake, ninja, python3.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$ROOT/build-bench
SIZES="64 256 1024"  # MiB
RUNS=7
PLACES="tmpfs disk"
TMPFS_BASE=/dev/shm
DISK_BASE=""
OUT=""
CLI=""
KEEP=0
QUICK=0
HEAD_ONLY=0
BUILT=""

usage() {
    cat <<EOF
usage: bench/run.sh [options]
  --quick           small sizes (4 and 16 MiB) and 2 runs, to try the script out
  --sizes "A B .."  file sizes in MiB (default: $SIZES)
  --runs N          timed runs (rounds) per command (default: $RUNS)
  --places "P .."   tmpfs, disk, btrfs, xfs (default: $PLACES)
  --tmpfs DIR       a folder on a tmpfs (default: $TMPFS_BASE)
  --disk DIR        a folder on a disk file system (default: BUILD_DIR/bench-data)
  --build-dir DIR   the Release build (default: $BUILD_DIR)
  --head            build the last commit (git archive HEAD) instead of the working tree
  --cli PATH        time this vrn-cli instead of building one
  --built TEXT      what that vrn-cli is, for the table (e.g. "Release build of 1a2b3c4")
  --out FILE        the Markdown table (default: bench/results.md; with --quick, in the
                    results folder)
  --keep            keep the data files
EOF
}

while [[ $# -gt 0 ]]; do
    case $1 in
        --quick) QUICK=1 ;;
        --sizes) SIZES=$2; shift ;;
        --runs) RUNS=$2; shift ;;
        --places) PLACES=$2; shift ;;
        --tmpfs) TMPFS_BASE=$2; shift ;;
        --disk) DISK_BASE=$2; shift ;;
        --build-dir) BUILD_DIR=$2; shift ;;
        --cli) CLI=$2; shift ;;
        --built) BUILT=$2; shift ;;
        --out) OUT=$2; shift ;;
        --keep) KEEP=1 ;;
        --head) HEAD_ONLY=1 ;;
        -h | --help) usage; exit 0 ;;
        *) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
if [[ $QUICK == 1 ]]; then
    SIZES="4 16"
    RUNS=2
fi
DISK_BASE=${DISK_BASE:-$BUILD_DIR/bench-data}

for tool in hyperfine /usr/bin/time python3 split cat cp sync cmp sha256sum; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool (Debian: apt-get install hyperfine time)" >&2
        exit 1
    fi
done

fstype() { findmnt -n -o FSTYPE -T "$1" | head -n 1; }

# What is measured, taken before the run: others may commit meanwhile.
SRC_DIR=$ROOT
if [[ -z $CLI && $HEAD_ONLY == 1 ]]; then
    # The committed tree alone, without what is being edited in the checkout.
    commit=$(git -C "$ROOT" rev-parse --short HEAD)
    SRC_DIR=$BUILD_DIR/head-src
    rm -rf "$SRC_DIR"
    mkdir -p "$SRC_DIR"
    git -C "$ROOT" archive HEAD | tar -x -C "$SRC_DIR"
    BUILT="Release build of $commit ($(git -C "$ROOT" show -s --format=%cs HEAD))"
    BUILD_DIR=$BUILD_DIR/head-build
elif [[ -z $CLI ]]; then
    BUILT="Release build of $(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo "$ROOT")"
else
    BUILT=${BUILT:-$CLI}
fi
if [[ -z $CLI ]]; then
    cmake -S "$SRC_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRN_BUILD_GUI=OFF \
        >/dev/null
    ninja -C "$BUILD_DIR" vrn-cli >/dev/null
    CLI=$BUILD_DIR/src/cli/vrn-cli
fi
[[ -x $CLI ]] || { echo "no vrn-cli at $CLI" >&2; exit 1; }
CLI=$(realpath "$CLI")

STAMP=$(date +%Y%m%d-%H%M%S)
RESULTS=$BUILD_DIR/bench-results/$STAMP
mkdir -p "$RESULTS"
if [[ -z $OUT ]]; then
    if [[ $QUICK == 1 ]]; then OUT=$RESULTS/results.md; else OUT=$ROOT/bench/results.md; fi
fi

WORK_DIRS=()
MOUNTS=()
cleanup() {
    if [[ $KEEP == 0 ]]; then
        for d in "${WORK_DIRS[@]}"; do rm -rf "$d"; done
    fi
    for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null || true; done
    for m in "${MOUNTS[@]}"; do rm -rf "$m" "$m.img"; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One random file per size, made once and copied to each place.
SEED_DIR=$TMPFS_BASE/vrn-bench-seed.$$
WORK_DIRS+=("$SEED_DIR")
mkdir -p "$SEED_DIR"
for mib in $SIZES; do
    head -c $((mib * 1048576)) /dev/urandom >"$SEED_DIR/src$mib.bin"
done

log() { printf '== %s\n' "$*" >&2; }

# Peak resident set of one command (in its prepared state), from GNU time; then the check that
# the command made what it should.
peak() {  # name prepare command check
    local name=$1 prep=$2 cmd=$3 check=$4
    sh -c "$prep"
    /usr/bin/time -v -o "$RESULTS/$name.time" sh -c "$cmd" </dev/null >"$RESULTS/$name.log" 2>&1 || {
        echo "failed: $cmd (see $RESULTS/$name.log)" >&2
        exit 1
    }
    if [[ -n $check ]] && ! sh -c "$check"; then
        echo "wrong result: $cmd" >&2
        exit 1
    fi
}

# hyperfine over (name, command, check) triples with one shared prepare step. The machine may
# be busy with other work, so the commands take turns: one run each per round, the order
# reversed every other round, and the table takes the median over the rounds.
timeit() {  # json prepare name1 cmd1 check1 name2 cmd2 check2 ...
    local json=$1 prep=$2
    shift 2
    local forward=() backward=()
    while [[ $# -gt 0 ]]; do
        forward+=(-n "$1" "$2")
        backward=(-n "$1" "$2" "${backward[@]}")
        peak "$(basename "$json" .json)-$1" "$prep" "$2" "$3"
        shift 3
    done
    local round order
    for ((round = 1; round <= RUNS; round++)); do
        if ((round % 2)); then order=("${forward[@]}"); else order=("${backward[@]}"); fi
        hyperfine --runs 1 --prepare "$prep" --style basic \
            --export-json "$RESULTS/${json%.json}.round$round.json" "${order[@]}" >&2
    done
}

# A loop image of a copy-on-write file system on the disk, mounted for the run, in COW_MNT (not
# in a subshell, so that the clean-up knows the mount).
cow_place() {  # type
    local type=$1 largest=0 mnt
    for mib in $SIZES; do ((mib > largest)) && largest=$mib; done
    mnt=$DISK_BASE/vrn-bench-$type.$$
    mkdir -p "$mnt"
    truncate -s $((largest * 8 + 512))M "$mnt.img"
    mkfs."$type" -q "$mnt.img" >/dev/null
    mount -o loop "$mnt.img" "$mnt"
    MOUNTS+=("$mnt")
    COW_MNT=$mnt
}

for place in $PLACES; do
    case $place in
        tmpfs) base=$TMPFS_BASE ;;
        disk) base=$DISK_BASE ;;
        btrfs | xfs)
            mkdir -p "$DISK_BASE"
            if [[ $(id -u) != 0 ]] || ! command -v "mkfs.$place" >/dev/null ||
                ! grep -qw "$place" /proc/filesystems; then
                echo "no $place here (needs root, mkfs.$place and the kernel's $place): skipped" >&2
                continue
            fi
            cow_place "$place"
            base=$COW_MNT ;;
        *) echo "unknown place: $place" >&2; exit 2 ;;
    esac
    mkdir -p "$base"
    fs=$(fstype "$base")
    if [[ $place == tmpfs && $fs != tmpfs ]] || [[ $place == disk && $fs == tmpfs ]] ||
        [[ $place == btrfs && $fs != btrfs ]] || [[ $place == xfs && $fs != xfs ]]; then
        echo "$base is on $fs, not what '$place' asks for" >&2
        exit 1
    fi
    echo "$place $base $fs $(findmnt -n -o SOURCE -T "$base" | head -n 1)" >>"$RESULTS/places.txt"
    dir=$base/vrn-bench.$$
    WORK_DIRS+=("$dir")
    # Flushing on a tmpfs is free; on the disk the previous run's writes must not spill over.
    settle=""
    [[ $place != tmpfs ]] && settle=" && sync"

    for mib in $SIZES; do
        d=$dir/$mib
        mkdir -p "$d"
        src=$d/src.bin
        cp "$SEED_DIR/src$mib.bin" "$src"
        out=$d/out
        prep="rm -rf '$out' && mkdir '$out'$settle"
        tag=$place-$mib

        log "$place, $mib MiB: split into 3 MB pieces"
        whole="cat '$out'/* | cmp -s - '$src'"
        one="[ \$(ls '$out' | wc -l) = 1 ] && $whole"
        count="[ \$(ls '$out' | wc -l) = $(((mib * 1048576 + 3145727) / 3145728)) ]"
        peer_split="split -b 3145728 '$src' '$out/x' && sync '$out'/*"
        timeit "$tag-split-plain.json" "$prep" \
            vrn-cli "'$CLI' split --size 4 --no-header '$src' '$out'" "$count && $whole" \
            split "$peer_split" "$whole"
        timeit "$tag-split-header.json" "$prep" \
            vrn-cli "'$CLI' split --size 4 '$src' '$out'" "[ -s '$out/src001.VRN' ]" \
            split "$peer_split" "$whole"

        if [[ $place != tmpfs ]]; then
            log "$place, $mib MiB: split against a direct write of the same bytes"
            timeit "$tag-device.json" "$prep" \
                vrn-cli "'$CLI' split --size 4 --no-header '$src' '$out'" "$count && $whole" \
                direct-write "dd if='$src' of='$out/direct' bs=4M oflag=direct status=none" \
                "cmp -s '$out/direct' '$src'"
        fi

        if ((mib > 25)); then
            log "$place, $mib MiB: split into pieces of a size of one's own (25 MiB)"
            count25="[ \$(ls '$out' | wc -l) = $(((mib + 24) / 25)) ]"
            timeit "$tag-split-bytes.json" "$prep" \
                vrn-cli "'$CLI' split --bytes 25M --no-header '$src' '$out'" "$count25 && $whole" \
                split "split -b 25M '$src' '$out/x' && sync '$out'/*" "$whole"
        fi

        log "$place, $mib MiB: split with the checksum list, against the same split without it"
        listed="(cd '$out' && sha256sum --quiet --ignore-missing -c src.bin.sha256)"
        timeit "$tag-split-checksum.json" "$prep" \
            vrn-cli "'$CLI' split --size 4 --no-header --checksum '$src' '$out'" "$listed" \
            without-list "'$CLI' split --size 4 --no-header '$src' '$out'" "$count && $whole"
        # What a user would script instead: the same pieces, then one digest of each and of the file.
        timeit "$tag-split-scripted.json" "$prep" \
            vrn-cli "'$CLI' split --size 4 --no-header --checksum '$src' '$out'" "$listed" \
            script "split -b 3145728 '$src' '$out/x' && (cd '$out' && sha256sum x* '$src' >list) && sync '$out'/*" \
            "(cd '$out' && sha256sum --quiet -c list)"

        # Pieces to merge from: plain ones with their batch file, and ones with headers.
        plain=$d/plain
        header=$d/header
        mkdir -p "$plain" "$header"
        "$CLI" split --size 4 --no-header --batch "$src" "$plain" </dev/null >/dev/null 2>&1
        "$CLI" split --size 4 "$src" "$header" </dev/null >/dev/null 2>&1
        listed_set=$d/listed
        mkdir -p "$listed_set"
        "$CLI" split --size 4 --no-header --batch --checksum "$src" "$listed_set" </dev/null \
            >/dev/null 2>&1
        listed_batch=$(find "$listed_set" -maxdepth 1 -iname '*.bat' | head -n 1)
        [[ -n $listed_batch ]] || { echo "the split wrote no batch file in $listed_set" >&2; exit 1; }
        batch=$(find "$plain" -maxdepth 1 -iname '*.bat' | head -n 1)
        [[ -n $batch ]] || { echo "the split wrote no batch file in $plain" >&2; exit 1; }
        first=$header/src001.VRN
        [[ -f $first ]] || { echo "the split wrote no $first" >&2; exit 1; }
        plain_list=$(find "$plain" -maxdepth 1 -type f ! -iname '*.bat' | sort | sed "s/.*/'&'/" |
            tr '\n' ' ')
        header_list=$(find "$header" -maxdepth 1 -type f | sort | sed "s/.*/'&'/" | tr '\n' ' ')
        # shellcheck disable=SC2086
        eval cat $plain_list | cmp -s - "$src" ||
            { echo "plain pieces do not rebuild the file" >&2; exit 1; }

        log "$place, $mib MiB: merge"
        rebuilt="cmp -s '$out/src.bin' '$src'"
        timeit "$tag-merge-batch.json" "$prep" \
            vrn-cli "'$CLI' merge '$batch' '$out'" "$one" \
            cat "cat $plain_list > '$out/src.bin' && sync '$out/src.bin'" "$rebuilt"
        timeit "$tag-merge-header.json" "$prep" \
            vrn-cli "'$CLI' merge '$first' '$out'" "$one" \
            cat "cat $header_list > '$out/src.bin' && sync '$out/src.bin'" "[ -s '$out/src.bin' ]"
        timeit "$tag-merge-checksum.json" "$prep" \
            vrn-cli "'$CLI' merge '$listed_batch' '$out'" "$one && $rebuilt" \
            without-list "'$CLI' merge '$batch' '$out'" "$one && $rebuilt"
        rm -rf "$plain" "$header" "$listed_set"

        log "$place, $mib MiB: automatic size, one piece"
        timeit "$tag-auto.json" "$prep" \
            vrn-cli "'$CLI' split --size 0 --no-header '$src' '$out'" "$one" \
            cp "cp '$src' '$out/' && sync '$out/src.bin'" "$one"
        rm -rf "$d"
    done
done

python3 "$ROOT/bench/make_table.py" --results "$RESULTS" --sizes "$SIZES" --runs "$RUNS" \
    --built "$BUILT" >"$OUT"
log "table: $OUT (raw results in $RESULTS)"
cat "$OUT"
