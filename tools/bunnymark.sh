#!/usr/bin/env bash
# Builds the release tree (the host loads every module beside it, so all of them must be current),
# then runs the sprite stress benchmark (tools/bunnymark.py; its options pass through, e.g.
# --counts 1000 --rounds 1). Where no display is set, it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVRA_BUILD_DIR:-$root/build}"
[ -f "$build/build.ninja" ] || "$root/tools/build.sh" "$build" >/dev/null
cmake --build "$build" --parallel "${TOVRA_JOBS:-$(nproc)}" >/dev/null
exec "$root/tools/with-display.sh" python3 "$root/tools/bunnymark.py" --build "$build" "$@"
