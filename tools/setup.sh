#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with. Needs root (or sudo).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  g++ cmake make ninja-build pkg-config clang-format \
  duktape-dev \
  libsdl2-dev libglew-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb xauth xdotool x11-apps \
  imagemagick \
  libpng-dev zlib1g-dev libzip-dev zipcmp zipmerge ziptool \
  libboost-dev libboost-program-options-dev libboost-filesystem-dev libboost-system-dev \
  nlohmann-json3-dev libmsgsl-dev \
  libopenal-dev libopusfile-dev opus-tools sox \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  libssl-dev clang libclang-rt-14-dev python3 python3-sphinx
