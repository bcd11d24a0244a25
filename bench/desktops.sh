#!/usr/bin/env bash
# Where ccvalidator's windows stand under each desktop that the display tests
# know, and how soon the help window comes: one table, one row a desktop
# (bench/desktops.py). DESKTOPS (default: all of them) names the desktops,
# RUNS (default 5) the runs of each.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source tests/display/xsession.sh

ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev python3 python3-xlib xvfb openbox x11-utils procps \
    dbus-daemon mutter xwayland kwin-x11 kwin-style-breeze xfwm4

step "Building Release in build-perf/"
cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf --target ccvalidator >/dev/null

read -r -a desktops <<<"${DESKTOPS:-${xsession_desktops[*]}}"
table=$(/usr/bin/python3 bench/desktops.py --header)
for desktop in "${desktops[@]}"; do
    xsession_start "$desktop"
    # As a desktop's launcher starts it: no platform chosen.
    table+=$'\n'$(env -u QT_QPA_PLATFORM /usr/bin/python3 bench/desktops.py --program build-perf/app/ccvalidator \
        --desktop "$desktop" --runs "${RUNS:-5}")
    xsession_stop
done
printf '%s\n' "$table"
