#!/usr/bin/env bash
# Start-up time, idle memory and response of ccvalidator against a bare Qt
# Widgets window of the same controls, on a private X display with openbox.
# RUNS (default 20) runs of each program, warm and cold (fresh fontconfig cache),
# with a session bus as on a desktop and without one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_build_deps nocheck
ensure_packages libbenchmark-dev xvfb openbox x11-utils python3 python3-xlib dbus-daemon

step "Building Release in build-perf/"
cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf --target ccvalidator floor >/dev/null

source tests/display/xsession.sh
xsession_start openbox

step "Measuring (${RUNS:-20} runs each)"
/usr/bin/python3 bench/startup.py --program build-perf/app/ccvalidator --floor build-perf/bench/floor/floor \
    --runs "${RUNS:-20}"
