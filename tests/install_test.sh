#!/bin/sh
# Installs the build into a temporary DESTDIR and builds its Debian package;
# runs the installed program redirected and reads its manual page, from both.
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
    page="$1/usr/share/man/man1/vantrelo.1"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'EXIT STATUS' || { echo "no manual page under $1"; exit 1; }
}

DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$work/installed"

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
echo "installed tree and package: 2 passed, 0 failed"
