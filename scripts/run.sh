#!/usr/bin/env bash
# Installs what kest needs, builds it and starts it on the default SQLite database
# (build/db2.sqlite). Arguments are passed to the program, e.g. --database PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/kest "$@"
