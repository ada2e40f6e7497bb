#!/usr/bin/env bash
# Installs kest into a temporary root (DESTDIR, prefix /usr) and checks every installed file:
# nothing missing and nothing more, the program runs from there, the desktop entry and the
# software-centre data validate, the icons have their sizes, the manual page formats cleanly,
# and the installed program keeps a desk's database in the user's data folder.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

# Exactly the expected files.
(cd "$root/usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) > "$work/found"
LC_ALL=C sort "$here/installed-files.txt" > "$work/expected"
diff -u "$work/expected" "$work/found" || fail "installed files differ from installed-files.txt"

# The program.
kest=$root/usr/bin/kest
[ -x "$kest" ] || fail "kest is not executable"
file -b "$kest" | grep -q '^ELF' || fail "kest is not a program: $(file -b "$kest")"
"$kest" --version | grep -qx 'kest 1\.1' || fail "kest --version: $("$kest" --version)"
"$kest" --help | grep -q -- '--backup' || fail "kest --help does not name --backup"

# Desktop entry and software-centre data.
id=org.kest.Kest
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=kest' "$desktop" || fail "desktop entry does not start kest"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry does not name the icon $id"
grep -q '^Categories=.*Office;' "$desktop" || fail "desktop entry is not in Office"
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "metainfo does not launch the desktop entry"
grep -q '<release version="1\.1\.0"' "$metainfo" || fail "metainfo release is not 1.1.0"

# Icons: each PNG has the size its folder names; the scalable one is SVG.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/$id.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  want="PNG image data, ${size%x*} x ${size#*x},"
  file -b "$png" | grep -q "^$want" || fail "$png: $(file -b "$png"), not $want"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/$id.svg
file -b "$svg" | grep -q 'SVG' || fail "$svg is not SVG: $(file -b "$svg")"

# Manual page: formats without warnings and has the sections a desk's set-up needs.
man=$root/usr/share/man/man1/kest.1.gz
gzip -t "$man" || fail "kest.1.gz is not gzip"
warnings=$(MANWIDTH=80 man -l --warnings "$man" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
text=$(MANWIDTH=80 man -l "$man" 2>/dev/null)
for section in NAME SYNOPSIS OPTIONS FILES SETTINGS 'EXIT STATUS' EXAMPLES; do
  grep -qx "$section" <<<"$text" || fail "man page has no section $section"
done
for option in --database --settings --no-splash --set-password --backup --help --version; do
  grep -q -- "$option" <<<"$text" || fail "man page does not describe $option"
done

# The help page.
grep -q 'gate pass' "$root/usr/share/doc/kest/help.html" || fail "help.html"

# The installed program keeps a desk's database in the user's data folder, never beside
# itself, even when it could write there; its backup command works on that database.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"
echo chief1234 | "$kest" --set-password CHIEF >/dev/null || fail "kest --set-password"
[ -f "$XDG_DATA_HOME/kest/kest/db2.sqlite" ] || fail "no database in the user's data folder"
[ ! -e "$root/usr/bin/db2.sqlite" ] || fail "the installed program wrote its database into bin"
"$kest" --backup "$work/backup.sqlite" >/dev/null || fail "kest --backup"
[ -s "$work/backup.sqlite" ] || fail "kest --backup made no file"

echo "install test passed: $(wc -l < "$work/expected") files"
