#!/usr/bin/env bash
# Installs the Debian 12 packages kest needs: to build and run it, and with --tests also to
# test it (PostgreSQL server, Xvfb, PDF tools, the checkers of the installed files and the
# Debian package). Runs apt only when something is missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
          qt6-image-formats-plugins libsodium-dev libqrencode-dev libsqlite3-dev libgl-dev fonts-dejavu-core)
if [ "${1:-}" = "--tests" ]; then
  packages+=(postgresql xvfb xauth poppler-utils zbar-tools desktop-file-utils appstream dpkg-dev file
             fakeroot man-db strace)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
