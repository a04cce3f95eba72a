#!/usr/bin/env bash
# Cross builds: Windows x86-64 (mingw-w64, run under wine64) and Linux aarch64
# (run under qemu-aarch64), each building zp5 and running the project's whole
# test suite: unit tests, the reproducibility hashes and the end-to-end cases.
set -euo pipefail
export CI_START=${CI_START:-$(date +%s)}  # when run on its own
. .ci/lib.sh

need_packages g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine64

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

step "aarch64: build, then the tests under qemu-aarch64"
cmake --workflow --preset aarch64 --fresh

step "mingw: build, then the tests under wine64"
# A new wine prefix each time, made before the tests and waited for, so that
# no test meets a prefix still being set up. The test preset runs ctest -j; no
# persistent wineserver is ever started, and the one the tests used is waited
# for, so none outlives CI.
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p build/mingw
/usr/lib/wine/wine64 wineboot --init
/usr/lib/wine/wineserver64 -w
cmake --preset mingw --fresh
cmake --build --preset mingw
rm -f build/mingw/Testing/Temporary/LastTestsFailed.log
status=0
if ! ctest --preset mingw; then
  # Seen here twice in about 2500 wine runs of the tests: wine64 ended a run
  # with status 1 and no output at all. The failed tests run once more, so a
  # real failure (one that repeats) still fails CI; the log keeps both runs.
  step "mingw: some tests failed; running the failed ones once more"
  ctest --preset mingw --rerun-failed || status=$?
fi
/usr/lib/wine/wineserver64 -w || true
exit "$status"
