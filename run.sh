#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it: on the desktop
# where there is one, otherwise on a virtual X display of its own (Xvfb and
# openbox), where it runs unseen until Ctrl+C ends it and the display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

check_build_tree build
ensure_build_deps nocheck
ensure_program_deps
virtual_display=''
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    ensure_packages xvfb openbox x11-utils
    virtual_display=1
fi

step "Configuring a Release build in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null

step "Building"
cmake --build build --target ccvalidator

if [[ -z $virtual_display ]]; then
    step "Starting ccvalidator"
    exec build/app/ccvalidator
fi
step "No DISPLAY or WAYLAND_DISPLAY is set: starting a virtual X display"
# Ended, with all it started, when this script ends.
source tests/display/xsession.sh
xsession_start openbox
step "Starting ccvalidator on $DISPLAY, unseen; Ctrl+C ends it"
build/app/ccvalidator
