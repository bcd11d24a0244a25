#!/usr/bin/env bash
# Pictures of the windows of this build and of BEFORE, an earlier build of
# the program, under each desktop of bench/look.py on a private X display
# with openbox, compared pixel for pixel. The pictures stay in
# build-perf/look/ to look at (the pasted Arabic and CJK among them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

: "${BEFORE:?BEFORE must name an earlier build of the program}"
ensure_build_deps nocheck
ensure_packages xvfb openbox x11-utils python3 python3-xlib qt6-gtk-platformtheme

step "Building Release in build-perf/"
cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf --target ccvalidator >/dev/null

source tests/display/xsession.sh
xsession_start openbox
rm -rf build-perf/look
step "Picturing the windows"
/usr/bin/python3 bench/look.py shoot --program "$BEFORE" --into build-perf/look/before
/usr/bin/python3 bench/look.py shoot --program build-perf/app/ccvalidator --into build-perf/look/after
step "Comparing"
/usr/bin/python3 bench/look.py compare build-perf/look/before build-perf/look/after
