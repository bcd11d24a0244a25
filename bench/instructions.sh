#!/usr/bin/env bash
# Instructions of ccvalidator and of the bare Qt Widgets floor from exec to
# the first drawing of the main window, counted by callgrind on a private X
# display with openbox, with fontconfig's share, and the program's own
# functions among them. BEFORE names an earlier build to count beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_build_deps nocheck
ensure_packages libbenchmark-dev valgrind xvfb openbox x11-utils python3 python3-xlib

step "Building RelWithDebInfo in build-perf-prof/"
cmake -S . -B build-perf-prof -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCCV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf-prof --target ccvalidator floor >/dev/null

source tests/display/xsession.sh
xsession_start openbox

step "Counting under callgrind"
/usr/bin/python3 bench/instructions.py --program build-perf-prof/app/ccvalidator \
    --floor build-perf-prof/bench/floor/floor --source . ${BEFORE:+--before "$BEFORE"}
