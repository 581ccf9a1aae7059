#!/usr/bin/env bash
# Runs one test shard. Under the sanitizers the leak check at exit stops every thread from a tracer
# process, and that tracer itself now and then dies of a segmentation fault while the test process's
# threads are being torn down (it then reports "Tracer caught signal 11"), which fails a shard whose
# tests all passed. Only that failure of the leak checker is run once more; every other result,
# failing or not, is the shard's.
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
