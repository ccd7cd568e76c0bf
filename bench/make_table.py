#!/usr/bin/env python3
"""Builds the Markdown table of bench/run.sh from hyperfine's JSON and GNU time's reports."""

import argparse
import json
import platform
import re
import statistics
import subprocess
from pathlib import Path

JOBS = [
    ("split-plain", "split, 3 MB pieces, no header", "`split -b 3145728` + `sync`"),
    ("split-header", "split, 3 MB pieces, headers", "`split -b 3145728` + `sync`"),
    ("merge-batch", "merge from the batch file (plain pieces)", "`cat` pieces + `sync`"),
    ("merge-header", "merge from the first piece (headers)", "`cat` pieces + `sync`"),
    ("auto", "split, automatic size (one piece, no header)", "`cp` + `sync`"),
    ("split-bytes", "split, 25 MiB pieces (`--bytes 25M`), no header", "`split -b 25M` + `sync`"),
    ("device", "split, 3 MB pieces, no header (against the device)",
     "the device's own limit: a direct write of the same bytes (`dd oflag=direct`)"),
    ("split-checksum", "split, 3 MB pieces, no header, with the checksum list",
     "the same split without the list"),
    ("split-scripted", "split, 3 MB pieces, no header, with the checksum list (against a script)",
     "`split -b 3145728` && `sha256sum` pieces and file + `sync`"),
    ("merge-checksum", "merge from the batch file, checked against the list",
     "the same merge without a list"),
]
PLACE_TITLES = {
    "tmpfs": "tmpfs",
    "disk": "disk",
    "btrfs": "btrfs (loop image on the disk)",
    "xfs": "XFS (loop image on the disk)",
}


def rounds(results, stem):
    """Per round of one job, the seconds of each command (hyperfine exports, one run each)."""
    out = []
    for path in sorted(results.glob(f"{stem}.round*.json")):
        out.append({r["command"]: r["times"][0] for r in json.loads(path.read_text())["results"]})
    return out


def peak_kib(path):
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", path.read_text())
    return int(match.group(1)) if match else None


def mib(kib):
    return "–" if kib is None else f"{kib / 1024:.1f} MiB"


def size_text(size_mib):
    return f"{size_mib // 1024} GiB" if size_mib >= 1024 and size_mib % 1024 == 0 else f"{size_mib} MiB"


def run(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return ""


def machine(results, built):
    cpu = ""
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    cpus = len(re.findall(r"^processor", Path("/proc/cpuinfo").read_text(), re.M))
    mem_kib = int(re.search(r"MemTotal:\s+(\d+)", Path("/proc/meminfo").read_text()).group(1))
    places = []
    places_file = results / "places.txt"
    if places_file.exists():
        for line in places_file.read_text().splitlines():
            name, folder, fstype, source = line.split(" ", 3)
            places.append(f"{name}: {folder} ({fstype} on {source})")
    coreutils = run(["split", "--version"]).splitlines()
    hyperfine = run(["hyperfine", "--version"])
    lines = [
        f"- machine: {cpu}, {cpus} CPUs, {mem_kib / 1048576:.1f} GiB RAM, "
        f"Linux {platform.release()}",
        f"- places: {'; '.join(places)}",
        f"- tools: {coreutils[0] if coreutils else 'coreutils'}, {hyperfine}",
        f"- vrn-cli: {built}",
    ]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", type=Path, required=True)
    parser.add_argument("--sizes", required=True)
    parser.add_argument("--runs", required=True)
    parser.add_argument("--built", default="vrn-cli")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split()]
    res = args.results

    out = []
    out.append(
        f"Medians of {args.runs} runs (hyperfine; the two commands take turns, one run each per "
        "round), warm page cache, data from /dev/urandom. "
        "Every peer ends with `sync` of the files it wrote, because vrn-cli puts each piece "
        "and each rebuilt file on the device (fsync) before closing it. Ratio: the median over the "
        "rounds of vrn-cli's time / the peer's time in the same round (below 1.00: vrn-cli is "
        "faster). Peak memory is GNU time's maximum resident set size "
        "of one run."
    )
    out.append("")
    out += machine(res, args.built)
    growth = []
    for place in PLACE_TITLES:
        if not any(res.glob(f"{place}-*.round1.json")):
            continue
        out.append("")
        out.append(f"#### {PLACE_TITLES[place]}")
        out.append("")
        out.append(
            "| job | size | vrn-cli | peer | peer time | ratio | vrn-cli speed "
            "| vrn-cli peak memory | peer peak memory |"
        )
        out.append("|---|---:|---:|---|---:|---:|---:|---:|---:|")
        for job, title, peer_title in JOBS:
            per_gib = []
            for size in sizes:
                runs = rounds(res, f"{place}-{size}-{job}")
                if not runs:
                    continue
                peer_name = next(n for n in runs[0] if n != "vrn-cli")
                ours = statistics.median(r["vrn-cli"] for r in runs)
                peer = statistics.median(r[peer_name] for r in runs)
                # Both commands of a round ran back to back under the same load.
                ratio = statistics.median(r["vrn-cli"] / r[peer_name] for r in runs)
                ours_kib = peak_kib(res / f"{place}-{size}-{job}-vrn-cli.time")
                peer_kib = peak_kib(res / f"{place}-{size}-{job}-{peer_name}.time")
                per_gib.append((size, ours * 1024 / size))
                out.append(
                    f"| {title} | {size_text(size)} | {ours:.3f} s | {peer_title} | {peer:.3f} s "
                    f"| {ratio:.2f} | {size / ours:,.0f} MiB/s | {mib(ours_kib)} "
                    f"| {mib(peer_kib)} |"
                )
            if len(per_gib) > 1:
                steps = ", ".join(f"{t:.2f} s at {size_text(s)}" for s, t in per_gib)
                growth.append(f"- {PLACE_TITLES[place]}, {title}: {steps}")
    if growth:
        out.append("")
        out.append("vrn-cli's time per GiB at each size (constant when the time grows linearly):")
        out.append("")
        out += growth
    print("\n".join(out))


if __name__ == "__main__":
    main()
