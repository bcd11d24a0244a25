#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite, the tests on a
# real X display included. BUILD_DIR (default: build) names the build tree;
# the fuzzer and the sanitizer build have trees of their own beside it,
# FUZZ_BUILD_DIR and ASAN_BUILD_DIR (default: BUILD_DIR-fuzz, BUILD_DIR-asan).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

for tree in "$build_dir" "${FUZZ_BUILD_DIR:-$build_dir-fuzz}" "${ASAN_BUILD_DIR:-$build_dir-asan}"; do
    check_build_tree "$tree"
done
ensure_build_deps all
ensure_suite_deps

# The suite's temporary files, and what programs put in TMPDIR for want of
# a runtime directory, in a folder of its own that goes with the run.
suite_tmp=$(mktemp -d "${TMPDIR:-/tmp}/ccv-suite.XXXXXX")
trap 'rm -rf "$suite_tmp"' EXIT
export TMPDIR=$suite_tmp
if [[ ! -d ${XDG_RUNTIME_DIR:-} ]]; then
    mkdir -m 700 "$TMPDIR/runtime"
    export XDG_RUNTIME_DIR=$TMPDIR/runtime
fi

scripts/fuzz.sh "${FUZZ_BUILD_DIR:-$build_dir-fuzz}"
scripts/sanitize.sh "${ASAN_BUILD_DIR:-$build_dir-asan}"

step "Configuring $build_dir/ (Release, warnings as errors)"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_WERROR=ON -DBUILD_TESTING=ON >/dev/null

step "Building"
cmake --build "$build_dir" -j "$jobs"

step "Starting a virtual X display for the display tests"
source tests/display/xsession.sh
xsession_start openbox

step "Running the suite"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
