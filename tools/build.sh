#!/usr/bin/env bash
# Configures and builds one tree holding both flavours of everything.
# Usage: tools/build.sh [build-dir] [extra cmake arguments...]   (TOVRA_JOBS: parallel jobs, default nproc)
#        tools/build.sh --runtime [build-dir]   only what running a project needs: the release host and
#                                               the release modules (target "runtime"); a tree that is
#                                               configured already keeps its settings
# A new tree is configured with Ninja; a tree configured already keeps its generator, whichever it
# is (CMake refuses another generator for a tree, e.g. one first configured with Unix Makefiles).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=()
if [ "${1:-}" = "--runtime" ]; then
  targets=(--target runtime)
  shift
fi
build="${1:-$root/build}"
shift || true
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
if [ ${#targets[@]} -eq 0 ] || { [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; }; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" "${targets[@]}" --parallel "${TOVRA_JOBS:-$(nproc)}"
