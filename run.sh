#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    die "no display (DISPLAY and WAYLAND_DISPLAY are unset): run it on a desktop, or under a virtual one with: xvfb-run ./run.sh"
fi

ensure_packages "${BUILD_PACKAGES[@]}"

step "Configuring a Release build in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null

step "Building"
cmake --build build --target ccvalidator

step "Starting ccvalidator"
exec build/app/ccvalidator
