#!/usr/bin/env bash
# Builds the benchmarks in Release and prints ns per call for each case, and
# the ratio of CheckNumber to the plain mod-10 floor on sixteen digits.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_packages cmake ninja-build g++ libbenchmark-dev

step "Building the benchmarks in build-bench/"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCCV_BENCH=ON -DCCV_UI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target check_bench >/dev/null

step "Running check_bench"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
build-bench/bench/check_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null

python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
ns = {name.removeprefix("BM_"): b["real_time"] * scale[b["time_unit"]] for name, b in runs.items()}
print(f"{'case':32} {'ns per call (median of 5)':>26}")
for name, t in ns.items():
    print(f"{name:32} {t:26.1f}")
ratio = ns["Check_16Digits"] / ns["Floor_16Digits"]
print(f"\nCheckNumber / floor on 16 digits: {ratio:.2f} (goal: 2.0 or less)")
mb = ns["Check_MegabyteOfDigits"] / 1e6
print(f"a megabyte of digits: {mb:.3f} ms (goal: under 1 ms)")
PY
