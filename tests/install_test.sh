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
dpkg-deb -f "$deb" Package Version Architecture Maintainer Description | grep -q '^Package: vantrelo' || { echo "bad control fields"; exit 1; }
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked"
echo "installed tree and package: 2 passed, 0 failed"
