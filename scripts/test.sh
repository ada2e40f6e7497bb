#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test headless: SQLite in
# temporary folders, a PostgreSQL server on 127.0.0.1 started by the test run, offscreen windows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
