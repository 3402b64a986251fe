#!/usr/bin/env bash
# Fuzzing with libFuzzer, in a clang tree of its own (build-fuzz/): the engine and the fuzz
# programs built with AddressSanitizer, UndefinedBehaviorSanitizer and coverage instrumentation.
#
# Usage: tools/fuzz.sh <target> [seconds]   one target for that long (default 60); the inputs it
#                                            finds collect in build-fuzz/corpus/<target>
#        tools/fuzz.sh --list               the targets
#        tools/fuzz.sh --ci [seconds]       each target over its seed corpus, then for that long
#                                            (default 5) from its seeds
# A crash leaves its input in build-fuzz/ (crash-<hash>); add it to the target's seed corpus once
# fixed, so that every later run replays it.
#
# Adding a target, for example for another loader:
#   1. write <folder>/fuzz/fuzz_<name>.cpp defining
#        extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
#      which holds a fuzz::input_heap_limit (tests/support/fuzz_heap_limit.h) while it feeds the
#      bytes to the loader, catches the errors the loader documents and lets anything else
#      (another exception, a crash, a broken invariant: __builtin_trap()) fail;
#   2. in <folder>/CMakeLists.txt:
#        tovra_add_fuzzer(fuzz_<name> "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_<name>.cpp" LIBS <libraries>)
#      (nothing is built outside a fuzz tree);
#   3. put a few small seed files in <folder>/fuzz/corpus/fuzz_<name>/: valid inputs of each
#      kind, and every input that ever failed.
# The target is then listed here, and CI runs it with the others.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

configure_and_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTOVRA_FUZZ=ON -DTOVRA_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build "$build" --target "$@" --parallel "${TOVRA_JOBS:-$(nproc)}"
}

# libFuzzer stops at the first finding and leaves its input in build-fuzz/; standard output
# (usage texts and the like) is closed. Amplification is a finding: one input may allocate at most
# 512 MB, in one allocation (libFuzzer's malloc limit) or live at once (the targets' heap limit),
# which no small input needs; a file of kilobytes that takes more is handled unsafely. So is time:
# an input that runs longer than 10 seconds is a finding (libFuzzer's own default waits 20 minutes),
# while an ordinary input of the targets stays far below a second even under the sanitizers.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TOVRA_FUZZ_HEAP_LIMIT_MB=512
flags=(-rss_limit_mb=2048 -malloc_limit_mb="$TOVRA_FUZZ_HEAP_LIMIT_MB" -timeout=10 -close_fd_mask=1 -artifact_prefix="$build/")

corpus_of() { awk -v t="$1" '$1 == t { print $2 }' "$build/fuzzers.txt"; }

run_for() {  # <target> <seconds>
  local work="$build/corpus/$1"
  mkdir -p "$work"
  "$build/bin/$1" "${flags[@]}" -max_total_time="$2" "$work" "$(corpus_of "$1")"
}

replay_seeds() {  # <target>: each seed input once
  "$build/bin/$1" "${flags[@]}" "$(corpus_of "$1")"/*
}

quiet() {  # <log> <command...>: libFuzzer's closing line on success, all of its output on failure
  local log="$1"
  shift
  if "$@" >"$log" 2>&1; then
    grep -E '^(Done|Executed)' "$log" | tail -n 1
  else
    cat "$log"
    return 1
  fi
}

case "${1:-}" in
  ""|-h|--help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    ;;
  --list)
    configure_and_build fuzzers >/dev/null
    awk '{ print $1 }' "$build/fuzzers.txt"
    ;;
  --ci)
    seconds="${2:-5}"
    configure_and_build fuzzers
    while read -r target seeds; do
      echo "== $target: $(ls "$seeds" | wc -l) seed inputs, then ${seconds} s"
      quiet "$build/$target-seeds.log" replay_seeds "$target"
      quiet "$build/$target-run.log" run_for "$target" "$seconds"
    done <"$build/fuzzers.txt"
    ;;
  *)
    configure_and_build "$1"
    run_for "$1" "${2:-60}"
    ;;
esac
