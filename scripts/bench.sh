#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them (never part of CI). Extra arguments go to each program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEDA_BUILD_TESTS=OFF -DZEDA_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
for b in build/bench/bench/zeda_bench_*; do
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
done
