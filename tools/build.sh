#!/usr/bin/env bash
# Configures and builds one tree holding both flavours of everything.
# Usage: tools/build.sh [build-dir] [extra cmake arguments...]   (TOVRA_JOBS: parallel jobs, default nproc)
#        tools/build.sh --runtime [build-dir]   only what running a project needs: the release host and
#                                               the release modules (target "runtime"); a tree that is
#                                               configured already keeps its settings
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=()
if [ "${1:-}" = "--runtime" ]; then
  targets=(--target runtime)
  shift
fi
build="${1:-$root/build}"
shift || true
if [ ${#targets[@]} -eq 0 ] || [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" "${targets[@]}" --parallel "${TOVRA_JOBS:-$(nproc)}"
