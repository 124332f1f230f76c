#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under a
# private Xvfb display); then the whole suite once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/with-xvfb.sh ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ "${VESK_SKIP_SANITIZERS:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug bash tools/build.sh -DVESK_SANITIZE=ON
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    bash tools/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
fi
