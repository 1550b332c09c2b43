#!/usr/bin/env bash
# Checks the forking runner of read_in_child.h through one fuzzer of the
# fuzzing build (the CTest tests fuzz_runner.*, which scripts/fuzz runs):
#
#   runner_check.sh FUZZER STOP_INPUT SEED [RUNS]
#
# 1. STOP_INPUT, an input the reader answers with the program's fatal stop,
#    runs once and is no finding.
# 2. From SEED alone, RUNS runs (default 2000) reach at least 200 edges more
#    than the seed's one run: the edges of the reader in the child reach the
#    fuzzer. (A runner blind to the child still gains a few dozen, in the
#    parent's handling of the child's varying output.)
set -euo pipefail

FUZZER="$1" STOP_INPUT="$2" SEED="$3" RUNS="${4:-2000}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vel-runner-check-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/corpus" "$WORK/findings" "$WORK/tmp"
cp "$SEED" "$WORK/corpus/"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

fail() {
  echo "runner check: $1" >&2
  echo "--- output of the fuzzer:" >&2
  cat "$2" >&2
  exit 1
}

# The fuzzer's own report of a finding, or a kept finding.
found() { grep -qE "ERROR: libFuzzer|ERROR: AddressSanitizer|runtime error|fuzz check failed" "$1" || [ -n "$(ls -A "$WORK/findings")" ]; }

if ! (cd "$WORK" && TMPDIR="$WORK/tmp" "$FUZZER" -artifact_prefix="$WORK/findings/" "$STOP_INPUT") >"$WORK/stop.log" 2>&1 ||
  found "$WORK/stop.log"; then
  fail "the designed stop of $(basename "$STOP_INPUT") was reported as a finding" "$WORK/stop.log"
fi
grep -q "^Executed " "$WORK/stop.log" || fail "the input did not run" "$WORK/stop.log"

if ! (cd "$WORK" && TMPDIR="$WORK/tmp" "$FUZZER" -runs="$RUNS" -timeout=10 -artifact_prefix="$WORK/findings/" \
  "$WORK/corpus") >"$WORK/runs.log" 2>&1 || found "$WORK/runs.log"; then
  fail "$RUNS runs from $(basename "$SEED") found something" "$WORK/runs.log"
fi
one="$(sed -n 's/^#[0-9]*[[:space:]]*INITED cov: \([0-9]*\).*/\1/p' "$WORK/runs.log")"
many="$(sed -n 's/^#[0-9]*[[:space:]]*DONE *cov: \([0-9]*\).*/\1/p' "$WORK/runs.log")"
[ -n "$one" ] && [ -n "$many" ] || fail "no coverage figures" "$WORK/runs.log"
echo "runner check: $(basename "$FUZZER"): one run $one edges, $RUNS runs $many edges"
[ "$many" -ge $((one + 200)) ] || fail "$RUNS runs reached $many edges, not 200 more than one run ($one)" "$WORK/runs.log"
