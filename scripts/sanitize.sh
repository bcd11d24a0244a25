#!/usr/bin/env bash
# Builds the suite with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer in its own tree (first argument) and runs all of it but the
# tests on a real X display and the checks of the package files, which run no
# code of the program's own. Any report fails the run: UBSan halts on its
# first finding, and LSan ignores only the leaks named in tests/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

tree=${1:?usage: scripts/sanitize.sh BUILD_TREE}
jobs=$(nproc)

# Debug: the sanitizers need no optimiser, and the tree builds faster without it.
step "Configuring $tree/ (Debug, AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer)"
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCCV_SANITIZE=ON -DCCV_WERROR=ON \
    -DCCV_PACKAGING=OFF -DBUILD_TESTING=ON >/dev/null

step "Building the suite with the sanitizers"
cmake --build "$tree" -j "$jobs"

step "Running the suite under the sanitizers (all but the display tests)"
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$tree" --label-exclude display --output-on-failure -j "$jobs"
