#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it with dpkg-deb: its fields, that its
# dependencies are the real packages of the libraries the program links (shlibdeps) plus the
# Qt plugins it loads, that it holds exactly the installed files under /usr and nothing that
# touches a desk's database, and that the program in it runs.
#   deb_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb=$work/out/kest_1.1.0_$arch.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kest ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.1.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Dependencies: every library the program links, from shlibdeps with versions, the plugins Qt
# loads at run time, and the libraries the program opens on first use.
depends=$(field Depends)
echo "Depends: $depends"
names=$(sed 's/([^)]*)//g; s/|/,/g; s/,/ /g' <<<"$depends" | tr -s ' ' '\n')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 \
               libqt6printsupport6 libsodium23 libsqlite3-0 libqt6sql6-sqlite qt6-qpa-plugins \
               libmdb3 libpq5 libcurl4 libgmime-3.0-0; do
  grep -Fqx "$package" <<<"$names" || fail "Depends lacks $package"
done
grep -Eq 'libqt6core6 \(>= 6\.[0-9.]+\)' <<<"$depends" || fail "Depends has no Qt version"
# Each dependency is a package Debian knows (they are all installed on the build machine).
for package in $names; do
  dpkg-query -W "$package" >/dev/null 2>&1 || fail "Depends names an unknown package $package"
done
grep -q 'libqt6sql6-psql' <<<"$(field Recommends)" || fail "Recommends lacks the PostgreSQL driver"

# Contents: the installed files under /usr, nothing more; no database, no maintainer script
# that could remove one.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort > "$work/found"
LC_ALL=C sort "$here/installed-files.txt" > "$work/expected"
diff -u "$work/expected" "$work/found" || fail "package files differ from installed-files.txt"
if dpkg-deb -c "$deb" | awk '{print $6}' | grep -Ev '^\./(usr(/.*)?)?$' ; then
  fail "files outside /usr"
fi
dpkg-deb -c "$deb" | grep -q 'db2\.sqlite' && fail "the package carries a database"
mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "unexpected maintainer script $script"
done

# The program in the package runs and is stripped.
dpkg-deb -x "$deb" "$work/root"
file -b "$work/root/usr/bin/kest" | grep -q ', stripped' || fail "kest is not stripped"
file -b "$work/root/usr/bin/kest-mdb-dump" | grep -q ', stripped' || fail "kest-mdb-dump is not stripped"
"$work/root/usr/bin/kest" --version | grep -qx 'kest 1\.1' || fail "kest --version"

echo "deb test passed: $(basename "$deb"), $(stat -c %s "$deb") bytes"
