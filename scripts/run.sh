#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and runs it on the shipped sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEDA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zeda
build/release/cli/zeda info data/samples/welcome.txt
build/release/cli/zeda convert data/samples/welcome.txt - --to txt
