#!/usr/bin/env bash
# The program under several X window managers, each on a private Xvfb:
# bench/window_managers.py says what it measures. Names of managers as
# arguments measure only those (openbox mutter kwin_x11 xfwm4 fluxbox twm cwm
# enlightenment none).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_build_deps nocheck
ensure_packages xvfb python3 python3-xlib \
    openbox mutter kwin-x11 kwin-style-breeze xfwm4 fluxbox twm cwm enlightenment

step "Building Release in build-perf/"
cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf --target ccvalidator >/dev/null

step "Measuring under each window manager"
/usr/bin/python3 bench/window_managers.py --program build-perf/app/ccvalidator "$@"
