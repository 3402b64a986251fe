#!/usr/bin/env bash
# The C++ sources in .clang-format's style. CI runs it with --check; run it without arguments to
# rewrite the files that differ.
#
# Usage: tools/format.sh           reformat every tracked .h/.cpp file in place
#        tools/format.sh --check   list the files that differ and fail when there is one
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format not found (tools/setup.sh installs it)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    clang-format --style=file "$f" | cmp -s - "$f" || differ+=("$f")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    printf 'Not in .clang-format style (fix with tools/format.sh):\n' >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  echo "Formatting: ${#files[@]} files in style."
else
  clang-format --style=file -i "${files[@]}"
fi
