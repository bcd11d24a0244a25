#!/usr/bin/env bash
# Builds the libFuzzer targets of the card number check and of the XSETTINGS
# parser with clang in its own tree (first argument) and fuzzes them for
# FUZZ_SECONDS (default 60) between them: the check for five sixths of it,
# the parser for the rest. Each fuzzer grows a copy of its seed corpus
# inside that tree, never in fuzz/. It fails on any finding and leaves the
# input in <tree>/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

tree=${1:?usage: scripts/fuzz.sh BUILD_TREE}
seconds=${FUZZ_SECONDS:-60}
command -v clang++ >/dev/null || die "clang++ not found: install the packages clang and libclang-rt-14-dev"

# The XSETTINGS parser is in the x11 library, which needs Qt.
step "Configuring $tree/ (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B "$tree" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCCV_FUZZ=ON -DCCV_UI=ON -DCCV_PACKAGING=OFF -DBUILD_TESTING=OFF -DCCV_WERROR=ON >/dev/null

step "Building the fuzz targets"
cmake --build "$tree" --target cardcheck_fuzz xsettings_fuzz

artifacts=$tree/fuzz-artifacts
rm -rf "$artifacts" && mkdir -p "$artifacts"

# fuzz_target <target> <seconds> <seed folder>... [-- <libFuzzer option>...]
fuzz_target() {
    local target=$1 seconds=$2 seeds=() options=()
    shift 2
    while (($#)) && [[ $1 != -- ]]; do seeds+=("$1"); shift; done
    (($#)) && shift && options=("$@")
    local corpus=$tree/fuzz-corpus-$target log=$tree/fuzz-$target.log
    mkdir -p "$corpus"
    # What earlier runs found stays; the seeds and the regressions join it,
    # but not the regressions' README.
    find "${seeds[@]}" -type f ! -name README.md -exec cp -t "$corpus"/ {} +
    step "Fuzzing $target for $seconds s"
    if ! "$tree/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        "${options[@]}" -artifact_prefix="$artifacts/" "$corpus" 2>"$log"; then
        tail -n 40 "$log" >&2
        die "the fuzzer broke $target (log: $log); once it is fixed, add the input from $artifacts/ to ${seeds[-1]}/"
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
}

# libFuzzer takes 0 s for no limit.
parser_seconds=$((seconds / 6 > 0 ? seconds / 6 : 1))
check_seconds=$((seconds > parser_seconds ? seconds - parser_seconds : 1))
fuzz_target cardcheck_fuzz "$check_seconds" fuzz/corpus fuzz/regressions -- -dict=fuzz/cardcheck.dict
fuzz_target xsettings_fuzz "$parser_seconds" fuzz/xsettings_corpus
