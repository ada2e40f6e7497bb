#!/usr/bin/env bash
# Development aid: starts kest in a virtual X display and saves a screenshot of the screen.
#   scripts/screenshot.sh OUT.png SECONDS [kest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1; wait_s=$2; shift 2
for p in xvfb xauth imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xvfb xauth imagemagick; break; }
done
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
  build/kest "$@" & pid=$!
  sleep '"$wait_s"'
  import -window root "'"$out"'"
  kill $pid' _ "$@"
echo "saved $out"
