#!/usr/bin/env bash
# The cost of a typical run: bench/instructions counts the instructions of
# the README's example run under callgrind and fails above 300,000, for the
# Release build of the bench preset and for the dev and release builds the
# earlier steps made. The streaming benchmark (bench/stream) is not run here:
# its wall times depend on the machine's load. Last, the unit tests run on an
# emulated processor without AVX2, where the reader takes its SSE2 paths.
set -euo pipefail
. .ci/lib.sh

need_packages valgrind libbenchmark-dev qemu-user
limit=300000

step "instructions of a typical run, bench preset (Release)"
bench/instructions --limit "$limit"
for exe in build/dev/zp5 build/release/zp5; do
  [ -x "$exe" ] || continue
  if [ -n "$(find src -newer "$exe" -print -quit)" ]; then
    echo "$exe is older than the sources: not counted"
    continue
  fi
  step "instructions of a typical run, $exe"
  ZP5=$exe bench/instructions --limit "$limit"
done

if [ -x build/dev/tests/zp5_unit_tests ]; then
  step "unit tests on a processor without AVX2 (qemu-x86_64 -cpu Nehalem)"
  qemu-x86_64 -cpu Nehalem build/dev/tests/zp5_unit_tests --gtest_brief=1
fi
