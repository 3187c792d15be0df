#!/bin/sh
# Installs the build with `make install` into temporary DESTDIRs and builds
# its Debian package; runs the installed program redirected and reads its
# manual page, from both; uninstalls it again with `make uninstall`; and has
# lintian check the package.
# Arguments: the build directory, the source directory (with the Makefile).
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# make install or make uninstall of this build, with the given variables.
make_target() { make -s -C "$source" --no-print-directory INSTALL_FROM="$build" "$@"; }

expected=$(printf 'Calculate a^(b,c) to polar and rectangular coordinates\r\na? 2\r\nb? 3\r\nc? 0\r\na= 2  b= 3  c= 0 \r\nanswer in polar coordinates\r\n( 8 angle 0 )\r\nanswer in rectangular coordinates\r\n( 8 , 0 )\r\n\r\nPRESS ANY KEY TO CONTINUE\r\nx' | od -An -c)

check_tree() {  # $1: an installed prefix, with bin/ and share/ under it
    got=$( (printf '2\r3\r0\r' | "$1/bin/vantrelo"; printf x) | od -An -c)
    [ "$got" = "$expected" ] || { echo "the installed program under $1 wrote something else"; exit 1; }
    "$1/bin/vantrelo" --version | grep -q '^vantrelo [0-9]' || { echo "no version from $1"; exit 1; }
    page="$1/share/man/man1/vantrelo.1.gz"
    # Compressed as Debian wants it: gzip's best, no name or time stamp.
    [ "$(gzip -dc "$page" | gzip -9n | od -An -tx1)" = "$(od -An -tx1 "$page")" ] || { echo "$page is not gzip -9n"; exit 1; }
    doc="$1/share/doc/vantrelo"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" ||
      { echo "no machine-readable copyright file under $1"; exit 1; }
    # The changelog's latest entry is this version.
    changelog_version=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)
    [ "vantrelo $changelog_version" = "$("$1/bin/vantrelo" --version | head -n 1)" ] ||
      { echo "the changelog under $1 ends at version $changelog_version"; exit 1; }
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
    # mandoc's checks find nothing either, and the page has the sections
    # people look for.
    lint=$(gzip -dc "$page" | mandoc -W all -Tlint 2>&1 || true)
    [ -z "$lint" ] || { echo "mandoc -Tlint: $lint"; exit 1; }
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT 'EXIT STATUS' 'SEE ALSO' BUGS; do
      printf '%s\n' "$shown" | grep -qx "$section" || { echo "no $section section in the manual page under $1"; exit 1; }
    done
    # Stripped: the symbols and the debugging information stay in the build tree.
    if readelf -S "$1/bin/vantrelo" | grep -qE '\.symtab|\.debug_info'; then echo "the program under $1 is not stripped"; exit 1; fi
    # Every folder is rwxr-xr-x, whatever the umask of the installation.
    odd=$(find "$1" -type d ! -perm 755)
    [ -z "$odd" ] || { echo "folders that are not rwxr-xr-x under $1: $odd"; exit 1; }
    # Without a locale (ASCII) every character has a form: none is shown as
    # <name> (a link or an address in angle brackets has a colon or an @).
    missing=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | grep -E '<[^ <>:@]+>' || true)
    [ -z "$missing" ] || { echo "manual page characters without an ASCII form: $missing"; exit 1; }
}

# make install and make uninstall, under a umask that keeps everything
# private: with blanks in DESTDIR and PREFIX, and with a DESTDIR relative to
# the Makefile's folder. Each installs into ROOT.
umask 077
for paths in "$work/a b|/usr|$work/a b" \
             "$(realpath -m --relative-to="$source" "$work/relative stage")|/opt/vantrelo calc|$work/relative stage"; do
  old_ifs=$IFS; IFS='|'; set -- $paths; IFS=$old_ifs
  destdir=$1 prefix=$2 root=$3
  # A folder that was there before, with a file of its own, stays.
  mkdir -p "$root$prefix/share/man"
  chmod -R 755 "$root"
  echo other >"$root$prefix/share/man/other"
  make_target install DESTDIR="$destdir" PREFIX="$prefix" >/dev/null
  check_tree "$root$prefix"
  make_target uninstall DESTDIR="$destdir" PREFIX="$prefix" >/dev/null
  kept="$root$prefix/share/man/other"
  folder="$root$prefix/share/man"
  while [ "$folder" != "$root" ]; do kept="$kept
$folder"; folder=${folder%/*}; done
  left=$(find "$root" -mindepth 1 | sort)
  [ "$left" = "$(printf '%s\n' "$kept" | sort)" ] || { echo "left after the uninstallation below $root: $left"; exit 1; }
  # Again, with nothing left to remove: a failure that names the files.
  status=0
  make_target uninstall DESTDIR="$destdir" PREFIX="$prefix" >"$work/again" 2>&1 || status=$?
  [ "$status" -ne 0 ] && grep -qF "$root$prefix/bin/vantrelo" "$work/again" ||
    { echo "a second uninstallation below $root: status $status"; cat "$work/again"; exit 1; }
done
# Installed below one DESTDIR and uninstalled below another: a failure, and
# the files stay.
make_target install DESTDIR="$work/here" PREFIX=/usr >/dev/null
status=0
make_target uninstall DESTDIR="$work/elsewhere" PREFIX=/usr >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] && [ -x "$work/here/usr/bin/vantrelo" ] ||
  { echo "uninstalled below the wrong DESTDIR: status $status"; exit 1; }
make_target uninstall DESTDIR="$work/here" PREFIX=/usr >/dev/null

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
umask 022
deb=$(ls "$work"/package/*.deb)
# Every folder of the package is rwxr-xr-x, though it was built under umask 077.
odd=$(dpkg-deb -c "$deb" | grep '^d' | grep -v '^drwxr-xr-x ' || true)
[ -z "$odd" ] || { echo "folders of the package that are not rwxr-xr-x: $odd"; exit 1; }
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"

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
# The home page is the one --help names.
"$program" --help | grep -qxF "Vantrelo home page: <$(field Homepage)>" || { echo "bad Homepage field: $(field Homepage)"; exit 1; }
# A static program names the source packages of the C and C++ libraries in
# it, with the versions dpkg has of them.
source_of() { dpkg-query -W -f='${source:Package} (= ${source:Version})' "$1"; }
c_library=$(source_of libc6-dev)
cxx_library=$(source_of "$(dpkg-query -S "$(realpath "$(g++ -print-file-name=libstdc++.a)")" | sed 's/:.*//')")
if readelf -d "$program" | grep -q '(NEEDED)'; then
  field Depends | grep -q 'libc6' || { echo "a dynamically linked program without libc6 in Depends: $(field Depends)"; exit 1; }
  [ -z "$(field Static-Built-Using)" ] || { echo "a dynamically linked program with Static-Built-Using"; exit 1; }
else
  [ -z "$(field Depends)" ] || { echo "a static program with dependencies: $(field Depends)"; exit 1; }
  [ "$(field Static-Built-Using)" = "$c_library, $cxx_library" ] ||
    { echo "bad Static-Built-Using field: $(field Static-Built-Using) (not $c_library, $cxx_library)"; exit 1; }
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
echo "installations and uninstallations, package and lintian: 4 passed, 0 failed"
