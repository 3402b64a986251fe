#!/usr/bin/env bash
# Writes the script API reference of every module the release host loads and builds it as HTML
# with Sphinx (warnings are errors).
# Usage: tools/docs.sh [out-dir]   (default: build/doc)
#   <out-dir>/html/index.html   the reference: an index page listing the modules, one page each
#   <out-dir>/source/           the Sphinx project: each module's reStructuredText as the host
#                               writes it (tovrajs --doc-path), the index page and conf.py
# Sets up the machine first (python3-sphinx is among the packages) unless TOVRA_SKIP_SETUP=1, and
# builds the release host and modules in build/ (TOVRA_BUILD_DIR: another tree).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVRA_BUILD_DIR:-$root/build}"
sphinx=/usr/bin/sphinx-build   # Debian's, whatever python3 comes first on PATH
[ "${TOVRA_SKIP_SETUP:-}" = 1 ] || "$root/tools/setup.sh"
"$root/tools/build.sh" --runtime "$build"
if [ ! -x "$sphinx" ]; then
  echo "$sphinx not found: install python3-sphinx (tools/setup.sh does)." >&2
  exit 1
fi

mkdir -p "${1:-$build/doc}/source"
out="$(cd "${1:-$build/doc}" && pwd)"
source="$out/source"
rm -f "$source"/*.rst   # a module that is no longer loaded leaves no page behind

# The host documents its modules instead of running the project; it still reads the project's
# "setup.json", so it is given the demo's. Its output names the modules in load order.
if ! log="$(cd "$root" && "$build/bin/tovrajs" --doc-path "$source" demo 2>&1)"; then
  printf '%s\n' "$log" >&2
  exit 1
fi
mapfile -t modules < <(printf '%s\n' "$log" | sed -n 's/^Saving docs for module: //p' | awk '!seen[$0]++')
if [ ${#modules[@]} -eq 0 ]; then
  printf '%s\n' "$log" >&2
  echo "The host loaded no module: nothing to document." >&2
  exit 1
fi

cat >"$source/conf.py" <<'EOF'
project = 'tovrajs'
html_title = 'tovrajs script API reference'
EOF
{
  printf 'tovrajs script API reference\n============================\n\n'
  printf 'One page per script module, each as ``require("<name>")`` returns it.\n\n'
  printf '.. toctree::\n   :maxdepth: 1\n\n'
  printf '   %s\n' "${modules[@]}"
} >"$source/index.rst"

"$sphinx" -W -q -E -b html "$source" "$out/html"
echo "The reference of ${modules[*]}: $out/html/index.html"
