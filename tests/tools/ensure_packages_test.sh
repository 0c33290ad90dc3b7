#!/usr/bin/env bash
# ensure_packages_test.sh -- tools/ensure-packages without sudo, through sudo
# and as root, against stand-ins for id, dpkg-query, sudo and apt-get. The
# stand-ins are scripts of the test's own in a folder of its own: it changes
# no file of the system and runs as any user.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/ensure-packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A PATH of stand-ins only: nothing counts as installed, and apt-get logs
# each call with the frontend it was given. grep and env pass on to the
# system's own, found before the PATH is cut down.
bin=$work/bin
mkdir "$bin"
stand_in() { printf '#!/bin/sh\n%s\n' "$2" > "$bin/$1"; chmod +x "$bin/$1"; }
for tool in grep env; do
  real=$(command -v "$tool") || { echo "FAIL: $tool is missing" >&2; exit 1; }
  stand_in "$tool" "exec $real \"\$@\""
done
stand_in dpkg-query ':'
stand_in apt-get "echo \"\$1 \${DEBIAN_FRONTEND:-unset}\" >> $work/apt.log"
# Like the real one, sudo starts the command with a cleared environment.
stand_in sudo "exec $bin/env -i PATH=\"$bin\" \"\$@\""
as_user() { stand_in id "echo $1"; }
run() { PATH=$bin "$BASH" "$script" bench > "$work/out" 2> "$work/err"; }

# Not root and no sudo: one line saying what to do, and nothing run.
as_user 1000
mv "$bin/sudo" "$work/sudo"
rc=0; run || rc=$?
[[ $rc -eq 1 ]] || fail "without sudo: exit $rc, want 1"
[[ $(wc -l < "$work/err") -eq 1 ]] || fail "without sudo: want one line, got: $(cat "$work/err")"
grep -q "no sudo here, so as root run: apt-get install --no-install-recommends libbenchmark-dev" \
  "$work/err" || fail "without sudo: $(cat "$work/err")"
[[ ! -e $work/apt.log ]] || fail "without sudo: apt-get ran"
mv "$work/sudo" "$bin/sudo"

# Through sudo, and as root: apt-get runs non-interactively both times.
for user in 1000 0; do
  as_user "$user"
  rm -f "$work/apt.log"
  run || fail "user $user: exit $?: $(cat "$work/err")"
  want=$'update noninteractive\ninstall noninteractive'
  [[ "$(cat "$work/apt.log" 2>/dev/null)" == "$want" ]] ||
    fail "user $user: apt-get saw: $(cat "$work/apt.log" 2>/dev/null)"
done

# An unknown set is refused before anything is looked at.
rc=0; PATH=$bin "$BASH" "$script" nosuchset > "$work/out" 2> "$work/err" || rc=$?
[[ $rc -eq 2 ]] || fail "unknown set: exit $rc, want 2"

[[ $failures -eq 0 ]] && echo "ensure-packages: all cases pass"
exit $((failures > 0))
