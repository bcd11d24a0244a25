#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite, the tests on a
# real X display included. BUILD_DIR (default: build) names the build tree.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

step "Configuring $build_dir/ (Release, warnings as errors)"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_WERROR=ON -DBUILD_TESTING=ON >/dev/null

step "Building"
cmake --build "$build_dir" -j "$jobs"

step "Starting a virtual X display for the display tests"
source tests/display/xsession.sh
xsession_start

step "Running the suite"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
