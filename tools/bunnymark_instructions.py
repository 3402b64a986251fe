#!/usr/bin/env python3
"""Instruction counts of the sprite stress benchmark (bunnymark/), for figures that do not depend
on the machine's load: runs the C++ twin and the script game (one update mode each) under
callgrind, cuts the main thread's profile at every clock reading the game takes (each frame reads
the clock four times: before update, before draw, before present, after present) and prints the
instructions per sprite of each phase, averaged over the timed frames. The software rasteriser's
own threads are not counted. Needs valgrind and a display (run it through tools/with-display.sh)."""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bunnymark  # noqa: E402

PHASES = ("update", "draw", "present")


def instructions(path):
    with open(path) as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    return 0


def profile(command, clock_function, workdir, frames, warmup):
    out = os.path.join(workdir, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--separate-threads=yes", f"--dump-before={clock_function}",
                    f"--callgrind-out-file={out}"] + command,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=3600,
                   env=dict(os.environ, LP_NUM_THREADS="0"))
    # Parts of the main thread, in order: "<out>.<part>-01".
    parts = {}
    for path in glob.glob(out + ".*-01"):
        match = re.search(r"\.(\d+)-01$", path)
        if match:
            parts[int(match.group(1))] = instructions(path)
    for path in glob.glob(out + "*"):
        os.remove(path)
    # Part 1 ends at the first clock reading; then four parts per frame.
    totals = dict.fromkeys(PHASES, 0)
    for frame in range(warmup, warmup + frames):
        first = 2 + 4 * frame
        for offset, phase in enumerate(PHASES):
            totals[phase] += parts.get(first + offset, 0)
    return {phase: totals[phase] / frames for phase in PHASES}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--n", type=int, default=2000)
    parser.add_argument("--size", type=int, default=4)
    parser.add_argument("--modes", default="idiom,cached,plain")
    parser.add_argument("--frames", type=int, default=3)
    parser.add_argument("--warmup", type=int, default=2)
    args = parser.parse_args()
    args.seed = 1

    with tempfile.TemporaryDirectory(prefix="bunnymark-cg-") as workdir:
        rows = [("C++", profile([os.path.join(args.build, "bin", "bunnymark_native"), str(args.n), str(args.size),
                                 str(args.frames), str(args.warmup), "1"],
                                "*steady_clock::now*", workdir, args.frames, args.warmup))]
        for mode in args.modes.split(","):
            project = os.path.join(workdir, mode)
            os.makedirs(project)
            bunnymark.write_project(project, args, args.n, args.size, mode)
            rows.append((mode, profile([os.path.join(args.build, "bin", "tovrajs"), project], "tov::ticks*", workdir,
                                       args.frames, args.warmup)))
    print(f"instructions per sprite and frame (rasteriser on the main thread), n={args.n}, size={args.size} px, "
          f"{args.frames} frames after {args.warmup}")
    print(f"{'side':>8} " + " ".join(f"{p:>9}" for p in PHASES) + f" {'total':>9}")
    for name, counts in rows:
        total = sum(counts.values())
        print(f"{name:>8} " + " ".join(f"{counts[p] / args.n:>9.0f}" for p in PHASES) + f" {total / args.n:>9.0f}")


if __name__ == "__main__":
    main()
