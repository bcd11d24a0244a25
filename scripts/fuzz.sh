#!/usr/bin/env bash
# Builds the libFuzzer target of the card number check with clang in its own
# tree (first argument) and fuzzes for FUZZ_SECONDS (default 60). The fuzzer
# grows a copy of the seed corpus inside that tree, never fuzz/corpus/. It
# fails on any finding and leaves the input in <tree>/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

tree=${1:?usage: scripts/fuzz.sh BUILD_TREE}
seconds=${FUZZ_SECONDS:-60}
command -v clang++ >/dev/null || die "clang++ not found: install the packages clang and libclang-rt-14-dev"

step "Configuring $tree/ (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B "$tree" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCCV_FUZZ=ON -DCCV_UI=OFF -DBUILD_TESTING=OFF -DCCV_WERROR=ON >/dev/null

step "Building the fuzz target"
cmake --build "$tree" --target cardcheck_fuzz

corpus=$tree/fuzz-corpus
artifacts=$tree/fuzz-artifacts
log=$tree/fuzz.log
mkdir -p "$corpus"
rm -rf "$artifacts" && mkdir -p "$artifacts"
# What earlier runs found stays; the seeds and the regressions join it, but
# not the regressions' README.
cp fuzz/corpus/* "$corpus"/
find fuzz/regressions -type f ! -name README.md -exec cp -t "$corpus"/ {} +

step "Fuzzing the check for $seconds s"
if ! "$tree/fuzz/cardcheck_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=fuzz/cardcheck.dict -artifact_prefix="$artifacts/" "$corpus" 2>"$log"; then
    tail -n 40 "$log" >&2
    die "the fuzzer broke the check (log: $log); once it is fixed, add the input from $artifacts/ to fuzz/regressions/"
fi
grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
