#!/usr/bin/env bash
# Runs the hostile script of tests/hostile against a built tree for some minutes, in turns of three
# runs: a random run of about a minute in a window (the GL classes reached; leak checking off, since
# GL drivers leak on purpose), one without a window (leak checking on in a sanitizer tree), and a
# systematic sweep of about a minute (a collection landing at every allocation of one call of each
# call site in turn), which goes on with the next call sites in the next turn, round the table.
# The probe module ("tovra-probe", built beside the sample module) tells the script what the
# binding layer counted.
# Seeds count up from the first. Every run must end with status 0 and "0 failed", and the finalizers
# it leaves for the heap's end must run as it expects (its "heap's end" lines); the first run that
# does not stops the loop and its output is kept. With --sites, one systematic sweep of the call
# sites named (labels as the script prints them: "finalize", "Vec2.add", "Rect2 constructor",
# "tovra-sfx.enumerateDevices [Symbol.iterator]()") and its whole output.
# Sound goes to OpenAL's null output.
# Usage: tools/hostile.sh [build-dir] [minutes] [first-seed]   (default: build-sanitize 5 1)
#        tools/hostile.sh [build-dir] --sites LABEL...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$(cd "${1:-$root/build-sanitize}" && pwd)"
sites=()
if [ "${2:-}" = "--sites" ]; then
  sites=("${@:3}")
  [ ${#sites[@]} -gt 0 ] || { echo "--sites needs at least one label" >&2; exit 2; }
fi
minutes="${2:-5}"
seed="${3:-1}"
cmake --build "$tree" --target hostile_suite tovrajs tovrajs-core tovrajs-sfx tovrajs-pyxel tovrajs-bmfont \
  tovrajs-sample tovrajs-probe --parallel "${TOVRA_JOBS:-$(nproc)}" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The project is made afresh from this copy for every run: the script writes files under names it
# picks, its own among them.
template="$work/template"
project="$work/hostile"
cp -r "$tree/tests/hostile/suite" "$template"
cp "$root/tests/support/harness.js" "$work/harness.js"
mkdir -p "$template/docs" "$template/names"
# File names that are no UTF-8 (hidden-key bytes after one character) and one above U+FFFF.
touch "$template/names/A"$'\xff\xff'"dukcpp_objInfo" "$template/names/"$'\x80\x81\x82' \
  "$template/names/"$'\xf0\x9f\x98\x80'".txt"
export ALSOFT_DRIVERS=null TOVJS_MODULE_PATH="$tree/sample-module;$tree/probe-module"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ASAN_OPTIONS="detect_leaks=0" "$tree/bin/tovrajs" --doc-path "$template/docs" "$template" >/dev/null 2>&1

if [ ${#sites[@]} -gt 0 ]; then
  cp -r "$template" "$project"
  labels="$(printf '"%s", ' "${sites[@]}")"
  printf '{"seed": 1, "mode": "systematic", "sites": [%s], "verbose": true}\n' "${labels%, }" \
    >"$project/hostile.json"
  status=0
  (cd "$project" && ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}:detect_leaks=0" \
    "$root/tools/with-display.sh" "$tree/bin/tovrajs" .) || status=$?
  exit "$status"
fi

end=$(($(date +%s) + minutes * 60))
runs=0
first=0
while [ "$(date +%s)" -lt "$end" ]; do
  left=$((end - $(date +%s)))
  seconds=$((left < 60 ? (left < 10 ? 10 : left) : 60))
  case $((runs % 3)) in
    0) window=true mode=random ;;
    1) window=false mode=random ;;
    2) window=true mode=systematic ;;
  esac
  rm -rf "$project"
  cp -r "$template" "$project"
  printf '{"seed": %d, "seconds": %d, "window": %s, "mode": "%s", "first": %d, "count": 64, "verbose": true}\n' \
    "$seed" "$seconds" "$window" "$mode" "$first" >"$project/hostile.json"
  leaks=$([ "$window" = true ] && echo 0 || echo 1)
  status=0
  (cd "$project" && ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}:detect_leaks=$leaks" \
    "$root/tools/with-display.sh" "$tree/bin/tovrajs" .) >"$work/out" 2>"$work/err" || status=$?
  grep '^hostile:' "$work/out" | sed "s/^/[seed $seed, $mode, window $window] /" || true
  last="$(tail -n 1 "$work/out")"
  # As the heap went, the finalizers left for its end ran as the script expected, and broke no rule.
  expected="$(sed -n "s/^hostile: heap's end expects //p" "$work/out" | tr ',' '\n' | sort)"
  ran="$(sed -n "s/^hostile: heap's end: //p" "$work/err" | sort)"
  if [ "$status" -eq 0 ] && { [ -z "$expected" ] || [ "$ran" != "$expected" ]; }; then
    echo "the finalizers left for the heap's end did not run as expected:" >&2
    diff <(echo "$expected") <(echo "$ran") >&2 || true
    status=1
  fi
  if [ "$status" -ne 0 ] || ! [[ "$last" =~ ^[0-9]+\ passed,\ 0\ failed$ ]]; then
    kept="$(mktemp -d)"
    cp "$work/out" "$work/err" "$project/hostile.json" "$kept/"
    echo "run with seed $seed failed (status $status); output kept in $kept" >&2
    tail -n 40 "$work/err" >&2
    exit 1
  fi
  # "hostile: swept N of M sites of T (...)": the next sweep starts after the last site swept.
  if [ "$mode" = systematic ]; then
    read -r swept total < <(sed -n 's/^hostile: swept \([0-9]*\) of [0-9]* sites of \([0-9]*\) .*/\1 \2/p' "$work/out")
    first=$(((first + swept) % total))
  fi
  runs=$((runs + 1))
  seed=$((seed + 1))
done
echo "$runs runs passed"
