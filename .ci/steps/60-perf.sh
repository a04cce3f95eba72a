#!/usr/bin/env bash
# The cost of a typical run: bench/instructions counts the instructions of
# the README's example run under callgrind and fails above 275,000, for the
# Release build of the bench preset and for the dev and release builds the
# earlier steps made; each of them must load no shared library besides the C
# library (and its loader), which is what it uses. The streaming benchmark (bench/stream) is not run here:
# its wall times depend on the machine's load. Last, the unit tests run on an
# emulated processor without AVX2, where the reader takes its SSE2 paths.
set -euo pipefail
. .ci/lib.sh

need_packages valgrind libbenchmark-dev qemu-user
limit=275000

# Fails when `exe` names a shared library besides the C library and its loader.
check_libraries() {
  local exe=$1 needed
  step "shared libraries $exe loads"
  needed=$(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort | tr '\n' ' ')
  echo "$needed"
  case "$needed" in
    "ld-linux-x86-64.so.2 libc.so.6 " | "libc.so.6 ") ;;
    *) echo "$exe loads more than the C library: $needed" >&2; exit 1 ;;
  esac
}

step "instructions of a typical run, bench preset (Release)"
bench/instructions --limit "$limit"
check_libraries build/bench/zp5
for exe in build/dev/zp5 build/release/zp5; do
  [ -x "$exe" ] || continue
  if [ -n "$(find src -newer "$exe" -print -quit)" ]; then
    echo "$exe is older than the sources: not counted"
    continue
  fi
  step "instructions of a typical run, $exe"
  ZP5=$exe bench/instructions --limit "$limit"
  check_libraries "$exe"
done

if [ -x build/dev/tests/zp5_unit_tests ]; then
  step "unit tests on a processor without AVX2 (qemu-x86_64 -cpu Nehalem)"
  qemu-x86_64 -cpu Nehalem build/dev/tests/zp5_unit_tests --gtest_brief=1
fi
