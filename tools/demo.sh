#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo project with the release host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build"
if [ ! -x "$root/build/bin/tovrajs" ]; then
  echo "The host program is not built yet." >&2
  exit 1
fi
cd "$root"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display is set: running the demo under Xvfb." >&2
fi
exec "$root/tools/with-display.sh" "$root/build/bin/tovrajs" "${@:-demo}"
