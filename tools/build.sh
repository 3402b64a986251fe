#!/usr/bin/env bash
# Configures and builds one tree holding both flavours of everything.
# Usage: tools/build.sh [build-dir] [extra cmake arguments...]   (TOVRA_JOBS: parallel jobs, default nproc)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" --parallel "${TOVRA_JOBS:-$(nproc)}"
