#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb server when none is set.
# SDL is told to use its X11 video driver (unless the caller chose one): left to choose, it now and
# then settled on another driver on this display, and its OpenGL context then came from EGL, where
# GLEW finds no entry points ("Failed to initialize GLEW").
set -euo pipefail
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-x11}"
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
