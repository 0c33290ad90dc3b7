#!/usr/bin/env bash
# ensure_packages_test.sh -- tools/ensure-packages without sudo, through sudo
# and as root, against stand-ins for id, dpkg-query, sudo and apt-get.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/ensure-packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A PATH of stand-ins only: nothing counts as installed, and apt-get logs
# each call with the frontend it was given.
bin=$work/bin
mkdir "$bin"
for tool in grep env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\n' > "$bin/dpkg-query"
printf '#!/bin/sh\necho "$1 ${DEBIAN_FRONTEND:-unset}" >> %s/apt.log\n' "$work" > "$bin/apt-get"
# Like the real one, sudo starts the command with a cleared environment.
printf '#!/bin/sh\nexec %s/env -i PATH="%s" "$@"\n' "$bin" "$bin" > "$bin/sudo"
chmod +x "$bin"/*
as_user() { printf '#!/bin/sh\necho %s\n' "$1" > "$bin/id"; chmod +x "$bin/id"; }
run() { PATH=$bin "$BASH" "$script" bench > "$work/out" 2> "$work/err"; }

# Not root and no sudo: one line saying what to do, and nothing run.
as_user 1000
mv "$bin/sudo" "$work/sudo"
rc=0; run || rc=$?
[[ $rc -eq 1 ]] || fail "without sudo: exit $rc, want 1"
[[ $(wc -l < "$work/err") -eq 1 ]] || fail "without sudo: want one line, got: $(cat "$work/err")"
grep -q "no sudo here, so as root run: apt-get install libbenchmark-dev" "$work/err" ||
  fail "without sudo: $(cat "$work/err")"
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

[[ $failures -eq 0 ]] && echo "ensure-packages: all cases pass"
exit $((failures > 0))
