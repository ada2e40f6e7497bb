#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test headless: SQLite in
# temporary folders, a PostgreSQL server on 127.0.0.1 started by the test run, offscreen windows.
# Then builds once more with AddressSanitizer and UBSan (in build-sanitize) and runs the tests
# again there: any report fails its test. KEST_SKIP_SANITIZE=1 skips that second run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j "$(nproc)" "$@")
if [ "${KEST_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_SANITIZE=ON >/dev/null
  cmake --build build-sanitize
  (cd build-sanitize && ctest --output-on-failure -j "$(nproc)" "$@")
fi
