#!/usr/bin/env bash
# Sets up the machine, builds both flavours and runs every test.
# Usage: tools/test.sh              (release tree in build/)
#        tools/test.sh --sanitize   (AddressSanitizer + UBSan tree in build-sanitize/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-sanitize"
  args=(-DTOVRA_SANITIZE=ON -DTOVRA_BENCHMARKS=OFF)
  # GL and SDL drivers leak on purpose at exit; leaks of our own show up in the non-GL tests' run.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
  build="$root/build"
  args=()
fi
[ "${TOVRA_SKIP_SETUP:-}" = 1 ] || "$root/tools/setup.sh"
"$root/tools/build.sh" "$build" "${args[@]}"
cd "$build"
"$root/tools/with-display.sh" ctest --output-on-failure --parallel "${TOVRA_JOBS:-$(nproc)}" --timeout 300
