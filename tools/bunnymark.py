#!/usr/bin/env python3
"""Runs the sprite stress benchmark (bunnymark/): the C++ twin and the script game through the
release host, side by side in one run, for each sprite count and sprite size; prints the frame
time split into update, draw and present, the script/C++ ratios and the largest sprite count
that keeps 60 frames per second. Each configuration runs in every round; the figures are the
medians over the rounds. Needs a display (tools/bunnymark.sh provides one)."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROJECT = os.path.join(ROOT, "bunnymark")
FIELDS = ("update_ms", "draw_ms", "present_ms")
FRAME_BUDGET_MS = 1000.0 / 60.0


def parse_result(output, what):
    for line in output.splitlines():
        if line.startswith("bunnymark "):
            values = dict(item.split("=", 1) for item in line.split()[1:])
            result = {key: float(values[key]) for key in FIELDS + ("checksum",)}
            result["frame_ms"] = sum(result[key] for key in FIELDS)
            return result
    raise RuntimeError(f"{what} printed no result line:\n{output}")


def run(command, env, what):
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=900)
    if done.returncode != 0:
        raise RuntimeError(f"{what} failed with status {done.returncode}:\n{done.stdout}\n{done.stderr}")
    return parse_result(done.stdout, what)


def run_native(args, build, env, n, size):
    command = [os.path.join(build, "bin", "bunnymark_native"), str(n), str(size), str(args.frames),
               str(args.warmup), str(args.seed)]
    return run(command, env, f"bunnymark_native n={n} size={size}")


def write_project(project, args, n, size, mode):
    """A copy of the game with a main script that runs it once with these settings."""
    shutil.copy(os.path.join(PROJECT, "bunnymark.js"), project)
    with open(os.path.join(project, "setup.json"), "w") as f:
        f.write('{"main": "main.js"}\n')
    with open(os.path.join(project, "main.js"), "w") as f:
        f.write(f'var game = require("./bunnymark.js").start({{ n: {n}, size: {size}, frames: {args.frames}, '
                f'warmup: {args.warmup}, seed: {args.seed}, mode: "{mode}" }});\n'
                'function loop() {\n    return game.frame();\n}\n')


def run_script(args, build, env, workdir, n, size, mode):
    project = os.path.join(workdir, f"{mode}-{n}-{size}")
    os.makedirs(project, exist_ok=True)
    write_project(project, args, n, size, mode)
    return run([os.path.join(build, "bin", "tovrajs"), project], env, f"script {mode} n={n} size={size}")


def median_of(results):
    return {key: statistics.median(r[key] for r in results) for key in results[0]}


def largest_at_60fps(counts, frame_ms):
    """Linear interpolation of frame time over sprite count (extrapolated from the last two)."""
    points = sorted(zip(counts, frame_ms))
    if len(points) < 2:
        return None
    for (n0, t0), (n1, t1) in zip(points, points[1:]):
        if t0 <= FRAME_BUDGET_MS <= t1 and t1 > t0:
            return n0 + (n1 - n0) * (FRAME_BUDGET_MS - t0) / (t1 - t0)
    (n0, t0), (n1, t1) = (points[0], points[1]) if points[0][1] > FRAME_BUDGET_MS else (points[-2], points[-1])
    if t1 <= t0:
        return None
    return max(0.0, n0 + (n1 - n0) * (FRAME_BUDGET_MS - t0) / (t1 - t0))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build tree (default: build)")
    parser.add_argument("--counts", default="1000,5000,10000,20000", help="sprite counts")
    parser.add_argument("--sizes", default="4,32", help="sprite sizes in pixels")
    parser.add_argument("--modes", default="idiom,cached,plain",
                        help="script update modes (idiom: the README's idiom; cached: transform read once; "
                             "plain: the same calls on plain script objects)")
    parser.add_argument("--frames", type=int, default=150, help="timed frames per run")
    parser.add_argument("--warmup", type=int, default=20, help="untimed frames before them")
    parser.add_argument("--rounds", type=int, default=3, help="rounds; figures are medians over them")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--baseline", help="another build tree (an earlier version) run in the same rounds; its "
                                               "figures are printed beside, with the ratios this/baseline")
    parser.add_argument("--compare-system-malloc", action="store_true",
                        help="also run everything with glibc's allocator defaults, in the same rounds")
    parser.add_argument("--system-malloc", action="store_true",
                        help="leave glibc's allocator at its defaults (the host and the twin then skip their "
                             "allocator settings)")
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    sizes = [int(s) for s in args.sizes.split(",")]
    modes = args.modes.split(",")

    env = dict(os.environ)
    if args.system_malloc:
        # A malloc tunable set to its default value: the host then leaves the allocator alone.
        env["GLIBC_TUNABLES"] = "glibc.malloc.perturb=0"

    variants = [("", args.build, env)]
    if args.baseline:
        variants.append(("baseline ", args.baseline, env))
    if args.compare_system_malloc:
        variants.append(("system-malloc ", args.build, dict(env, GLIBC_TUNABLES="glibc.malloc.perturb=0")))
    results = {}
    with tempfile.TemporaryDirectory(prefix="bunnymark-") as workdir:
        for round_index in range(args.rounds):
            for size in sizes:
                for n in counts:
                    for prefix, build, run_env in variants:
                        native = run_native(args, build, run_env, n, size)
                        results.setdefault((prefix + "native", n, size), []).append(native)
                        for mode in modes:
                            script = run_script(args, build, run_env, workdir, n, size, mode)
                            if script["checksum"] != native["checksum"]:
                                sys.exit(f"checksum mismatch, n={n} size={size} mode={mode}: "
                                         f"script {script['checksum']!r}, C++ {native['checksum']!r}")
                            results.setdefault((prefix + mode, n, size), []).append(script)
            print(f"round {round_index + 1} of {args.rounds} done", file=sys.stderr, flush=True)

    medians = {key: median_of(value) for key, value in results.items()}
    report(args, counts, sizes, modes, medians, "")
    for prefix, build, _ in variants[1:]:
        print(f"\n{prefix.strip()}: {build}" + (", glibc allocator defaults" if prefix == "system-malloc " else ""))
        report(args, counts, sizes, modes, medians, prefix)
        print(f"\nframe time, this build / {prefix.strip()}")
        for size in sizes:
            for n in counts:
                print(f"{size:>3} px {n:>6}: " + "  ".join(
                    f"{side} {medians[(side, n, size)]['frame_ms'] / medians[(prefix + side, n, size)]['frame_ms']:.2f}"
                    for side in ["native"] + modes))


def report(args, counts, sizes, modes, medians, prefix):
    def m_of(side, n, size):
        return medians[(prefix + side, n, size)]
    print(f"bunnymark: {args.frames} timed frames per run, medians of {args.rounds} rounds, ms per frame; "
          f"checksums of every run match the C++ twin"
          + ("; glibc allocator defaults" if args.system_malloc else ""))
    for size in sizes:
        print(f"\n{size} px sprites")
        header = f"{'N':>6} {'side':>8} {'update':>8} {'draw':>8} {'present':>8} {'frame':>8} {'upd/sprite':>11} {'frame/C++':>9}"
        print(header)
        for n in counts:
            native = m_of("native", n, size)
            for side in ["native"] + modes:
                m = m_of(side, n, size)
                per_sprite_ns = m["update_ms"] * 1e6 / n
                print(f"{n:>6} {side:>8} {m['update_ms']:>8.2f} {m['draw_ms']:>8.2f} {m['present_ms']:>8.2f} "
                      f"{m['frame_ms']:>8.2f} {per_sprite_ns:>8.0f} ns {m['frame_ms'] / native['frame_ms']:>9.2f}")
            if "idiom" in modes and "plain" in modes:
                idiom, plain = m_of("idiom", n, size), m_of("plain", n, size)
                if plain["update_ms"] > 0:
                    print(f"{'':>6} update idiom/plain: {idiom['update_ms'] / plain['update_ms']:.2f}")
        for side in ["native"] + modes:
            best = largest_at_60fps(counts, [m_of(side, n, size)["frame_ms"] for n in counts])
            if best is not None:
                print(f"largest N at 60 fps, {side}: about {best:,.0f}")


if __name__ == "__main__":
    main()
