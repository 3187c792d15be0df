#!/bin/sh
# Installs the build into a temporary DESTDIR and builds its Debian package;
# runs the installed program redirected and reads its manual page, from both;
# uninstalls it again; and has lintian check the package.
# Arguments: the build directory.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected=$(printf 'Calculate a^(b,c) to polar and rectangular coordinates\r\na? 2\r\nb? 3\r\nc? 0\r\na= 2  b= 3  c= 0 \r\nanswer in polar coordinates\r\n( 8 angle 0 )\r\nanswer in rectangular coordinates\r\n( 8 , 0 )\r\n\r\nPRESS ANY KEY TO CONTINUE\r\nx' | od -An -c)

check_tree() {  # $1: the root of an installed tree, with usr/ under it
    got=$( (printf '2\r3\r0\r' | "$1/usr/bin/vantrelo"; printf x) | od -An -c)
    [ "$got" = "$expected" ] || { echo "the installed program under $1 wrote something else"; exit 1; }
    "$1/usr/bin/vantrelo" --version | grep -q '^vantrelo [0-9]' || { echo "no version from $1"; exit 1; }
    page="$1/usr/share/man/man1/vantrelo.1.gz"
    # Compressed as Debian wants it: gzip's best, no name or time stamp.
    [ "$(gzip -dc "$page" | gzip -9n | od -An -tx1)" = "$(od -An -tx1 "$page")" ] || { echo "$page is not gzip -9n"; exit 1; }
    doc="$1/usr/share/doc/vantrelo"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" ||
      { echo "no machine-readable copyright file under $1"; exit 1; }
    # The changelog's latest entry is this version.
    changelog_version=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)
    [ "vantrelo $changelog_version" = "$("$1/usr/bin/vantrelo" --version | head -n 1)" ] ||
      { echo "the changelog under $1 ends at version $changelog_version"; exit 1; }
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'EXIT STATUS' || { echo "no manual page under $1"; exit 1; }
    # Without a locale (ASCII) every character has a form: none is shown as <name>.
    missing=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | grep -E '<[^ <>]+>' || true)
    [ -z "$missing" ] || { echo "manual page characters without an ASCII form: $missing"; exit 1; }
}

DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$work/installed"
# make uninstall removes every file again.
DESTDIR="$work/installed" cmake --build "$build" --target uninstall >/dev/null
left=$(find "$work/installed" ! -type d)
[ -z "$left" ] || { echo "left after the uninstallation: $left"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/*.deb)
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked"

# The control fields. Depends holds what dpkg-shlibdeps computed from the
# program's shared libraries: the C library's package when it needs shared
# libraries, nothing when it is static.
field() { dpkg-deb -f "$deb" "$1"; }
program="$work/unpacked/usr/bin/vantrelo"
[ "$(field Package)" = vantrelo ] || { echo "bad Package field: $(field Package)"; exit 1; }
[ "vantrelo $(field Version)" = "$("$program" --version | head -n 1)" ] || { echo "bad Version field: $(field Version)"; exit 1; }
[ "$(field Section)" = math ] || { echo "bad Section field: $(field Section)"; exit 1; }
for name in Architecture Maintainer Description; do
  [ -n "$(field $name)" ] || { echo "no $name field"; exit 1; }
done
if readelf -d "$program" | grep -q '(NEEDED)'; then
  field Depends | grep -q 'libc6' || { echo "a dynamically linked program without libc6 in Depends: $(field Depends)"; exit 1; }
else
  [ -z "$(field Depends)" ] || { echo "a static program with dependencies: $(field Depends)"; exit 1; }
fi
# The packaged program is stripped (its symbols stay in the build tree).
if readelf -S "$program" | grep -q '\.symtab'; then echo "the packaged program is not stripped"; exit 1; fi

# lintian finds nothing to report, but for the findings the package itself
# overrides (usr/share/lintian/overrides/vantrelo says why).
command -v lintian >/dev/null || { echo "lintian is missing: tools/install-build-dependencies test"; exit 1; }
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
report=$(grep -v '^running with root privileges is not recommended!$' "$work/lintian" || true)
[ "$status" -eq 0 ] && [ -z "$report" ] || { echo "lintian (status $status) reports:"; echo "$report"; exit 1; }
echo "installed tree, uninstallation, package and lintian: 4 passed, 0 failed"
