#!/usr/bin/env bash
# Times the recovery files against Debian's par2, side by side in one run, for several sizes:
# the split with `--recovery 10` against the same split without it; the recovery files alone
# (the difference of those two in the same round) against `par2 create` over the same pieces
# with the same block size, block count and number of volumes; and the repair of one lost piece
# by `vrn-cli repair` against `par2 repair` of the same set. The commands take turns, one run
# each per round, the order reversed every other round; the table gives the medians over the
# rounds, the median of the per-round ratios (ours / peer) and the peak memory of each command
# (GNU time's maximum resident set size, the largest of its runs).
#
# Both sides compute on every core they may use: vrn-cli starts one thread per online processor,
# par2 its default (-t, "N detected": the processors of its affinity); pin both with the same
# taskset.
#
# Needs par2 (Debian: par2), python3, GNU time (Debian: time) and a vrn-cli (--cli, default
# build/src/cli/vrn-cli).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CLI=$ROOT/build/src/cli/vrn-cli
SIZES="256 1024"  # MiB
PIECE=8M          # --bytes of every split: 10 % of its blocks covers several lost pieces
RUNS=3
BASE=/dev/shm
OUT=$ROOT/bench/recovery-results.md
BUILT=""

usage() {
    cat <<EOF
usage: bench/recovery.sh [options]
  --sizes "A B .."  file sizes in MiB (default: $SIZES)
  --piece SIZE      the pieces' size, as vrn-cli's --bytes (default: $PIECE)
  --runs N          rounds: timed runs per command (default: $RUNS)
  --dir DIR         where the data goes (default: $BASE)
  --cli PATH        the vrn-cli to time (default: build/src/cli/vrn-cli)
  --built TEXT      what that vrn-cli is, for the table (default: its build type and commit)
  --out FILE        the Markdown table (default: bench/recovery-results.md)
EOF
}

while [[ $# -gt 0 ]]; do
    case $1 in
        --cli) CLI=$2; shift ;;
        --sizes | --size) SIZES=$2; shift ;;
        --piece) PIECE=$2; shift ;;
        --runs) RUNS=$2; shift ;;
        --dir) BASE=$2; shift ;;
        --out) OUT=$2; shift ;;
        --built) BUILT=$2; shift ;;
        -h | --help) usage; exit 0 ;;
        *) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

for tool in par2 python3 /usr/bin/time cmp; do
    command -v "$tool" >/dev/null || { echo "missing $tool (Debian: apt-get install par2 time)" >&2; exit 1; }
done
[[ -x $CLI ]] || { echo "no vrn-cli at $CLI" >&2; exit 1; }
CLI=$(realpath "$CLI")
if [[ -z $BUILT ]]; then
    # The build type from the build folder's cache, where the vrn-cli has one.
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$(dirname "$CLI")/../../CMakeCache.txt" 2>/dev/null || true)
    BUILT="${type:+$type build of }$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo "$CLI")"
fi
WORK=$(mktemp -d "$BASE/vrn-recovery-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$CLI" "$SIZES" "$PIECE" "$RUNS" "$WORK" "$OUT" "$BUILT" <<'PY'
import glob, os, platform, re, shutil, statistics, struct, subprocess, sys, time

cli, sizes, piece, runs, work, out, built = sys.argv[1:]
sizes = [int(s) for s in sizes.split()]
runs = int(runs)


def log(text):
    print("==", text, file=sys.stderr, flush=True)


def sh(command):
    subprocess.run(["bash", "-c", command], check=True)


def timed(prep, cmd, check):
    """One run: wall time in seconds and peak resident set in KiB (GNU time)."""
    sh(prep)
    report = os.path.join(work, "time.txt")
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, "bash", "-c", cmd],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {cmd}\n{done.stderr}")
    if check:
        sh(check)
    with open(report) as f:
        return seconds, int(f.read().split()[-1])


def rounds(commands):
    """commands: name -> (prep, cmd, check); per name the times of every round and the peak."""
    times = {name: [] for name in commands}
    peaks = {name: 0 for name in commands}
    order = list(commands)
    for r in range(runs):
        for name in order if r % 2 == 0 else reversed(order):
            prep, cmd, check = commands[name]
            seconds, kib = timed(prep, cmd, check if r == 0 else "")
            times[name].append(seconds)
            peaks[name] = max(peaks[name], kib)
    return times, peaks


def set_shape(folder):
    """Block size, recovery blocks and volumes of the set data.bin in the folder."""
    index = open(os.path.join(folder, "data.bin.par2"), "rb").read()
    at = index.find(b"PAR 2.0\0Main\0\0\0\0")
    block = struct.unpack_from("<Q", index, at + 16)[0]
    volumes = [int(m.group(1)) for name in glob.glob(os.path.join(folder, "data.bin.vol*.par2"))
               if (m := re.search(r"\+(\d+)\.par2$", name))]
    return block, sum(volumes), len(volumes)


def q(path):
    return "'" + path + "'"


def par2_threads():
    text = subprocess.run(["par2", "-h"], capture_output=True, text=True).stdout
    m = re.search(r"\((\d+) detected\)", text)
    return m.group(1) if m else "?"


rows = []
shapes = []
load_before = os.getloadavg()
for mib in sizes:
    d = os.path.join(work, str(mib))
    os.makedirs(d)
    data = os.path.join(d, "data.bin")
    sh(f"head -c {mib << 20} /dev/urandom > {q(data)}")
    p, c, s, keep = (os.path.join(d, x) for x in ("p", "c", "s", "keep"))
    # The set for the repairs, the plain pieces for par2 create, a copy of the piece to lose.
    for folder, extra in ((s, "--recovery 10"), (c, "")):
        os.makedirs(folder)
        sh(f"{q(cli)} -q split --bytes {piece} --no-header {extra} {q(data)} {q(folder)}")
    block, count, volumes = set_shape(s)
    pieces = sorted(glob.glob(os.path.join(c, "data.bin.*")) + glob.glob(os.path.join(c, "data*.VRN")))
    lost = sorted(glob.glob(os.path.join(s, "data*.VRN")))[1]
    shutil.copy(lost, keep)
    shapes.append((mib, block, count, volumes, len(pieces)))
    whole = f"cat {q(p)}/data*.VRN | cmp -s - {q(data)}"
    fresh = f"rm -rf {q(p)} && mkdir {q(p)}"

    log(f"{mib} MiB: split with --recovery 10, without, and par2 create over the same pieces")
    split = f"{q(cli)} -q split --bytes {piece} --no-header"
    names = " ".join(q(x) for x in pieces)
    times, peaks = rounds({
        "with": (fresh, f"{split} --recovery 10 {q(data)} {q(p)}",
                 f"{whole} && par2 verify -q {q(p)}/data.bin.par2 >/dev/null"),
        "without": (fresh, f"{split} {q(data)} {q(p)}", whole),
        "par2 create": (f"rm -f {q(c)}/*.par2",
                        f"par2 create -q -q -s{block} -c{count} -u -n{volumes} {q(c)}/x.par2 {names}",
                        f"par2 verify -q {q(c)}/x.par2 >/dev/null"),
    })
    alone = [w - o for w, o in zip(times["with"], times["without"])]
    rows.append((mib, "10 % recovery alone (split with it - without) / par2 create",
                 alone, times["par2 create"], peaks["with"], peaks["par2 create"]))
    rows.append((mib, "split with --recovery 10 / without", times["with"], times["without"],
                 peaks["with"], peaks["without"]))

    log(f"{mib} MiB: repair of one lost piece, ours and par2's")
    prep = f"rm -f {q(lost)} {q(s)}/*.1"
    check = f"cmp -s {q(lost)} {q(keep)}"
    times, peaks = rounds({
        "ours": (prep, f"{q(cli)} -q repair {q(s)}/data001.VRN", check),
        "par2 repair": (prep, f"par2 repair -q -q {q(s)}/data.bin.par2", check),
    })
    rows.append((mib, "repair of one lost piece / par2 repair", times["ours"],
                 times["par2 repair"], peaks["ours"], peaks["par2 repair"]))
    shutil.rmtree(d)
load_after = os.getloadavg()

cpu = "?"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break
affinity = len(os.sched_getaffinity(0))
version = subprocess.run([cli, "--version"], capture_output=True, text=True).stdout.strip()
par2_version = subprocess.run(["par2", "-V"], capture_output=True, text=True).stdout.strip()
fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", work], capture_output=True,
                    text=True).stdout.split("\n")[0].strip()

with open(out, "w") as f:
    f.write(f"Recovery files against par2, 10 %, pieces of {piece} (`--bytes {piece} --no-header`), "
            f"random data in {os.path.dirname(work)} ({fs}); median of {runs} rounds "
            f"(the commands take turns, one run each per round, the order reversed every other round).\n\n")
    f.write(f"- machine: {cpu}, {os.cpu_count()} processors online, this run on {affinity} of them; "
            f"load average {load_before[0]:.1f} before, {load_after[0]:.1f} after; "
            f"Linux {platform.release()}\n")
    f.write(f"- measured: {version}, {built}\n")
    f.write(f"- threads: vrn-cli computes on one per online processor ({os.cpu_count()}); "
            f"{par2_version} on its default, one per processor of this run (`-t`: "
            f"{par2_threads()} detected), hashing 2 files at once (`-T` default)\n")
    for mib, block, count, volumes, npieces in shapes:
        f.write(f"- {mib} MiB: {npieces} pieces, blocks of {block} bytes ({block // 1024} KiB), "
                f"{count} recovery blocks in {volumes} volumes; par2 create takes the same "
                f"(`-s{block} -c{count} -u -n{volumes}`)\n")
    f.write("- ratio: the median over the rounds of ours / the peer's time in the same round "
            "(below 1.00: ours is faster); peak: GNU time's maximum resident set size, the largest "
            "of the runs\n\n")
    f.write("| MiB | job: ours / peer | ours (s) | peer (s) | ratio | ours peak (MiB) | peer peak (MiB) |\n")
    f.write("|---:|---|---:|---:|---:|---:|---:|\n")
    for mib, job, ours, peer, our_peak, peer_peak in rows:
        ratio = statistics.median(a / b for a, b in zip(ours, peer))
        f.write(f"| {mib} | {job} | {statistics.median(ours):.2f} | {statistics.median(peer):.2f} "
                f"| {ratio:.3f} | {our_peak / 1024:.0f} | {peer_peak / 1024:.0f} |\n")
PY
cat "$OUT"
