#!/usr/bin/env bash
# Start-up time, idle memory and response of ccvalidator against a bare Qt
# Widgets window of the same controls (bench/floor/) and a bare xcb client of
# the same window (bench/floor/xcb_floor.cpp), each window manager on a
# private display of its own. ROUNDS (default 20) rounds under each; a round
# starts each program warm, after its page cache was emptied, and with an
# empty fontconfig cache, each with a session bus as on a desktop and
# without one, in a random order. WINDOW_MANAGERS (default: openbox xfwm4 mutter_x11) names
# the desktops of tests/display/xsession.sh to measure under, BEFORE an
# earlier build of the program to measure beside this one. Pinned to a few
# cores (taskset -c 4-7 bench/startup.sh), the programs, the X server and
# the window manager share them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_build_deps nocheck
ensure_packages libbenchmark-dev xvfb openbox x11-utils python3 python3-xlib dbus-daemon xfwm4 mutter

step "Building Release in build-perf/"
cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-perf --target ccvalidator floor xcb_floor >/dev/null

source tests/display/xsession.sh
read -r -a window_managers <<<"${WINDOW_MANAGERS:-openbox xfwm4 mutter_x11}"
for window_manager in "${window_managers[@]}"; do
    xsession_start "$window_manager"
    step "Measuring ${ROUNDS:-20} rounds under $window_manager"
    /usr/bin/python3 bench/startup.py --program build-perf/app/ccvalidator --floor build-perf/bench/floor/floor \
        --xcb-floor build-perf/bench/floor/xcb_floor \
        ${BEFORE:+--before "$BEFORE"} --rounds "${ROUNDS:-20}" --window-manager "$window_manager"
    xsession_stop
done
