#!/usr/bin/env bash
# Runs one test shard. Under the sanitizers the leak check at exit stops every thread from a tracer
# process, and that tracer itself now and then dies of a segmentation fault while the test process's
# threads are being torn down (it then reports "Tracer caught signal 11"), which fails a shard whose
# tests all passed. Only that failure of the leak checker is run once more; every other result,
# failing or not, is the shard's.
set -uo pipefail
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
