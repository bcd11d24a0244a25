#!/usr/bin/env bash
# Where ccvalidator's windows stand under each desktop that the display tests
# know, and how soon the help window comes: one table, a row a desktop
# (bench/desktops.py). DESKTOPS (default: all of them) names the desktops,
# RUNS (default 5) the runs under each, each in a new session with a new
# program, as a new user's first start. (Under XWayland, a click made by
# XTEST went astray now and then once an earlier program's window had come
# and gone under the pointer that the compositor keeps, which XTEST never
# moves.)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source tests/display/xsession.sh

ensure_build_deps nocheck
ensure_packages libbenchmark-dev python3 python3-xlib xvfb openbox x11-utils procps \
    dbus-daemon mutter xwayland kwin-x11 kwin-style-breeze xfwm4

step "Building Release in build-perf/"
cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf --target ccvalidator >/dev/null

read -r -a desktops <<<"${DESKTOPS:-${xsession_desktops[*]}}"
step "Measuring ${RUNS:-5} runs under each of: ${desktops[*]}"
runs=()
for desktop in "${desktops[@]}"; do
    for ((run = 0; run < ${RUNS:-5}; run++)); do
        xsession_start "$desktop" >/dev/null
        # As a desktop's launcher starts it: no platform chosen.
        runs+=("$(env -u QT_QPA_PLATFORM /usr/bin/python3 bench/desktops.py measure \
            --program build-perf/app/ccvalidator --desktop "$desktop")")
        xsession_stop
    done
done
printf '%s\n' "${runs[@]}" | /usr/bin/python3 bench/desktops.py table
