#!/usr/bin/env bash
# Runs one test shard. Under the sanitizers the leak check at exit stops every thread from a tracer
# process, and that tracer can die of a segmentation fault (it then reports "Tracer caught signal
# 11"), which fails a shard whose tests all passed. Its known cause, a stale range of a library's
# thread-local block, is avoided below; should the tracer die all the same, only that failure of the
# leak checker is run once more, and every other result, failing or not, is the shard's.
#
# In a cross build (ZK_TEST_EMULATOR set, wine) the binary runs through the emulator in the build's own
# prefix (ZK_WINEPREFIX, made once under a lock by the first shard), with wine's own messages off, and
# the source folder that tests read their fixtures from is passed as the Windows path of the same folder.
set -uo pipefail
# The tests that draw do so on a virtual display through Mesa's software rasteriser, which otherwise
# starts a thread per core in each drawing process and keeps them busy between frames: drawing in the
# process's own thread gives the same pixels for a sixth less processor time, where every core already
# runs a test.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# The sanitizers' runtime follows the dynamic thread-local blocks of loaded libraries through its
# hook on __tls_get_addr, and keeps the block of a library that was unloaded since (Mesa's driver,
# after a drawing test's context is gone): the leak check at exit then scans that stale range and its
# tracer dies of a segmentation fault ("Tracer caught signal 11"), a shard in six on a loaded machine.
# Without the hook those blocks are not roots of the leak check: the tests' own memory never lives
# only there.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
if [ -n "${ZK_TEST_EMULATOR:-}" ]; then
  export WINEPREFIX="$ZK_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; }'
  if [ -n "${ZK_SOURCE_DIR:-}" ]; then
    ZK_SOURCE_DIR=$(winepath -w "$ZK_SOURCE_DIR" 2>/dev/null)
    export ZK_SOURCE_DIR
  fi
  set -- "$ZK_TEST_EMULATOR" "$@"
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ "$rc" -ne 0 ] && grep -q '^Tracer caught signal' "$out" && grep -q 'LeakSanitizer has encountered a fatal error' "$out"; then
  echo "== the leak checker's tracer crashed at exit; the shard runs once more"
  "$@"
  rc=$?
fi
exit "$rc"
