#!/usr/bin/env bash
# tools/test-fresh ended from outside while it runs commands inside its tree:
# killed with SIGKILL (as a time limit or the OOM killer does), plainly and
# with VANTRELO_FRESH_NAMESPACE=1 already in its environment, and ended with
# SIGINT and with SIGTERM. After each, no process of the run is left (inside
# its tree or outside it) and none of its mounts is seen here; at the end no
# tree is left, neither those of the runs ended cleanly nor those of the runs
# killed before them.
#
# Quick: the run's cache holds, in place of the bootstrapped Debian, a tree of
# a few of this machine's programs, whose apt-get starts two sleeps (one in a
# session of its own), notes that it did and waits. Needs root (chroot and
# mounts): skipped (77) otherwise.
#
#   tests/test_fresh_killed_test.sh SOURCE-DIRECTORY SCRATCH-PARENT
set -euo pipefail
source_dir=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: tools/test-fresh needs root"; exit 77; }

scratch=$(mktemp -d "$2/test-fresh-killed.XXXXXX")
cache=$scratch/cache
token=vantrelo-test-fresh-killed-${scratch##*.}  # in each tree's root, to know its processes and mounts
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The processes of the runs: those whose root holds the token (inside a tree)
# and those that carry this cache in their environment (the script and what
# it starts outside the tree).
processes_of_runs() {
  local pid
  for pid in /proc/[1-9]*; do
    pid=${pid#/proc/}
    if [ -e "/proc/$pid/root/$token" ] ||
       grep -qzxF "VANTRELO_FRESH_CACHE=$cache" "/proc/$pid/environ" 2>/dev/null; then
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    fi
  done
}
# The mounts of this namespace below a tree: a directory above the target
# holds the token.
mounts_of_runs() {
  local target up
  findmnt -rn -o TARGET | while read -r target; do
    up=$target
    while [ "$up" != / ] && [ -n "$up" ]; do
      up=$(dirname "$up")
      if [ -e "$up/$token" ]; then echo "$target"; break; fi
    done
  done
}
# shellcheck disable=SC2317  # the trap's
finish() {
  local pid
  # What a failing run left, ended and removed, so that the scratch goes too.
  for pid in $(processes_of_runs | cut -d' ' -f1); do kill -KILL "$pid" 2>/dev/null || true; done
  mounts_of_runs | sort -r | xargs -r -n 1 umount -l
  rm -rf --one-file-system "$scratch"
}
trap finish EXIT

# The base: env, sh, sleep and setsid of this machine with their libraries,
# and an apt-get that stands for the installation.
# shellcheck disable=SC1091  # the machine's own
. /etc/os-release
base=$cache/debian-$VERSION_CODENAME-$(dpkg --print-architecture).tar.gz
archives=$cache/debian-$VERSION_CODENAME-$(dpkg --print-architecture)-archives
tree=$scratch/base
mkdir -p "$tree/usr/bin" "$tree/etc" "$tree/root" "$archives"
for program in env sh sleep setsid; do
  cp -L "$(command -v "$program")" "$tree/usr/bin/$program"
  for library in $(ldd "$tree/usr/bin/$program" | grep -o '/[^ ]*'); do
    mkdir -p "$tree$(dirname "$library")"
    cp -L "$library" "$tree$library"
  done
done
ln -s usr/bin "$tree/bin"
touch "$tree/$token"
cat >"$tree/usr/bin/apt-get" <<'APT'
#!/bin/sh
setsid sleep 600 &
sleep 600 &
: >/var/cache/apt/archives/started
wait
APT
chmod +x "$tree/usr/bin/apt-get"
tar -C "$tree" -czf "$base" .

# One run, ended with SIGNAL once its apt-get has started: what it leaves.
#   run_and_end NAME SIGNAL [VARIABLE=VALUE …]
run_and_end() {
  local name=$1 signal=$2 pid status i left deadline
  shift 2
  rm -f "$archives/started"
  # (Started with &, it would ignore SIGINT, as a command started so does.)
  env --default-signal=INT -u VANTRELO_FRESH_NAMESPACE "$@" VANTRELO_FRESH_CACHE="$cache" \
    "$source_dir/tools/test-fresh" >"$scratch/$name.log" 2>&1 </dev/null &
  pid=$!
  for ((i = 0; i < 300; i++)); do [ -e "$archives/started" ] && break; sleep 0.1; done
  if [ ! -e "$archives/started" ]; then
    fail "$name: the run never reached its apt-get"
    sed 's/^/  | /' "$scratch/$name.log"
    return
  fi
  sleep 0.2
  kill -"$signal" "$pid"
  deadline=$((SECONDS + 10))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name: still running 10 s after SIG$signal"
    kill -KILL "$pid"
  fi
  status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "$name: exit status $status"
  # What dies with the run is gone within moments.
  deadline=$((SECONDS + 5))
  while left=$(processes_of_runs) && [ -n "$left" ] && ((SECONDS < deadline)); do sleep 0.1; done
  [ -z "$left" ] || fail "$name: left running:"$'\n  '"${left//$'\n'/$'\n  '}"
  left=$(mounts_of_runs)
  [ -z "$left" ] || fail "$name: left mounted here:"$'\n  '"${left//$'\n'/$'\n  '}"
  echo "$name: done (status $status)"
}

run_and_end "killed" KILL
run_and_end "killed, with VANTRELO_FRESH_NAMESPACE set" KILL VANTRELO_FRESH_NAMESPACE=1
run_and_end "interrupted" INT
run_and_end "terminated" TERM
# The runs ended by a signal they catch removed their own trees, and the first
# of them those of the two runs killed.
left=$(find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'tree.*')
[ -z "$left" ] || fail "trees left in the cache: $left"

exit "$failed"
