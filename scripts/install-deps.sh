#!/usr/bin/env bash
# Installs the Debian 12 packages kest needs: to build and run it, and with --tests also to
# test it (PostgreSQL server, Xvfb, PDF tools, the checkers of the installed files and the
# Debian package). Runs apt only when something is missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
          qt6-image-formats-plugins libsodium-dev libqrencode-dev libsqlite3-dev libgl-dev
          fonts-dejavu-core mdbtools-dev libcurl4-openssl-dev libgmime-3.0-dev qtkeychain-qt6-dev
          libical-dev libpq-dev ccache)
if [ "${1:-}" = "--tests" ]; then
  packages+=(postgresql xvfb xauth poppler-utils zbar-tools desktop-file-utils appstream dpkg-dev
             file fakeroot man-db strace dovecot-imapd python3-aiosmtpd clang-format mdbtools
             sqlite3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update
  # The tests start their own Dovecot; the package must not start a system-wide one. Where no
  # policy says otherwise, services are kept from starting during this install only.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 0755 "$policy"
    trap '$sudo rm -f "$policy"' EXIT
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
