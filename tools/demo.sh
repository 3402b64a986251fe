#!/usr/bin/env bash
# Sets up the machine, builds what the demo needs (the release host and modules, not the tests) and
# runs the demo project with the release host. TOVRA_SKIP_SETUP=1 skips the package installation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ "${TOVRA_SKIP_SETUP:-}" = 1 ] || "$root/tools/setup.sh"
"$root/tools/build.sh" --runtime "$root/build"
cd "$root"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display is set: running the demo under Xvfb." >&2
fi
exec "$root/tools/with-display.sh" "$root/build/bin/tovrajs" "${@:-demo}"
