#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it: on the desktop
# where there is one, otherwise on a virtual X display of its own (xvfb-run),
# where it runs unseen until Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

check_build_tree build
ensure_build_deps nocheck
ensure_program_deps
virtual_display=()
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    ensure_packages xvfb xauth  # xvfb-run needs xauth, which xvfb only recommends
    virtual_display=(xvfb-run --auto-servernum)
fi

step "Configuring a Release build in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null

step "Building"
cmake --build build --target ccvalidator

if ((${#virtual_display[@]})); then
    step "Starting ccvalidator on a virtual X display (no DISPLAY or WAYLAND_DISPLAY is set); Ctrl+C ends it"
else
    step "Starting ccvalidator"
fi
exec "${virtual_display[@]}" build/app/ccvalidator
