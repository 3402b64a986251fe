#!/usr/bin/env bash
# Builds the release host, the core module and the sprite stress benchmark's C++ twin, then runs
# the benchmark (tools/bunnymark.py; its options pass through, e.g. --counts 1000 --rounds 1).
# Where no display is set, it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVRA_BUILD_DIR:-$root/build}"
[ -f "$build/build.ninja" ] || "$root/tools/build.sh" "$build" >/dev/null
cmake --build "$build" --parallel "${TOVRA_JOBS:-$(nproc)}" --target tovrajs tovrajs-core bunnymark_native >/dev/null
exec "$root/tools/with-display.sh" python3 "$root/tools/bunnymark.py" --build "$build" "$@"
