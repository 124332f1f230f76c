#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under a
# private Xvfb display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/with-xvfb.sh ctest --test-dir build --output-on-failure -j"$(nproc)"
