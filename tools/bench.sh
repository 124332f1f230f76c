#!/usr/bin/env bash
# Builds the benchmarks (optimised) and prints every figure, each against the
# baseline it names, measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR=build-bench BUILD_TYPE=Release bash tools/build.sh
for b in build-bench/*_bench; do
  [ -x "$b" ] || continue
  "$b"
done
