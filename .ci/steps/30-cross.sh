#!/usr/bin/env bash
# Every other target, each building zp5 and running the project's whole test
# suite under its emulator (unit tests, the reproducibility hashes, the
# end-to-end cases):
#   Linux aarch64, i686, armhf, riscv64 and s390x under qemu-user;
#   Windows x86-64 under wine64 and Windows i686 under 32-bit wine;
#   and the native portable build (ZP5_PORTABLE: no builtin 128-bit type, no
#   SIMD), the paths a compiler such as MSVC takes.
# The targets are independent and run in parallel, each with its own log in
# build/ci-cross/, printed when the target fails.
set -euo pipefail
. .ci/lib.sh

need_packages qemu-user g++-aarch64-linux-gnu g++-i686-linux-gnu g++-arm-linux-gnueabihf \
  g++-riscv64-linux-gnu g++-s390x-linux-gnu g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  wine64 mandoc
# (mandoc: the Windows builds configure the HTML manual pages.)
# Debian's wine64 cannot run 32-bit programs: that takes wine32 from i386.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -q
fi
need_packages wine32:i386 wine

# The costliest first, so that the last to finish is a short one: portable
# runs the native suite (consumer, hostile and fault tests too), the wine
# targets the slowest test runs.
all_targets=(portable mingw mingw32 i686 aarch64 armhf s390x riscv64)

# Several targets at once, each with a share of the processors. The shares
# add up to twice the processors: a target spends part of its time in
# configure, linking and emulated tests that leave a processor idle, and the
# other target's compiler takes it up. At most one compiler per GiB of
# memory available (the largest test source takes 0.7 GB to compile).
cpus=$CI_CPUS
parallel_targets=$(( cpus >= 8 ? 4 : 2 ))
mem_gib=$(( $(sed -n 's/^MemAvailable: *\([0-9]*\) kB$/\1/p' /proc/meminfo) / 1048576 ))
total_jobs=$(( 2 * cpus < mem_gib ? 2 * cpus : mem_gib ))
jobs_each=$(( (total_jobs + parallel_targets - 1) / parallel_targets ))
[ "$jobs_each" -ge 1 ] || jobs_each=1
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs_each CTEST_PARALLEL_LEVEL=$jobs_each
step "$parallel_targets targets at a time, $jobs_each build and test jobs each, on $cpus processors"

logs=build/ci-cross
rm -rf "$logs"
mkdir -p "$logs"

# A Linux target under qemu, or the portable native build.
run_preset() {
  cmake --workflow --preset "$1" --fresh
}

# A Windows target: $1 the preset, $2 the wine loader, $3 its wineserver.
run_wine() {
  local name=$1 loader=$2 server=$3 status=0
  # A new wine prefix each time, made before the tests and waited for, so
  # that no test meets a prefix still being set up. The test preset runs
  # ctest -j; no persistent wineserver is ever started, and the one the tests
  # used is waited for, so none outlives CI.
  export WINEPREFIX="$PWD/build/$name/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  mkdir -p "build/$name"
  "$loader" wineboot --init
  "$server" -w
  cmake --preset "$name" --fresh
  cmake --build --preset "$name"
  rm -f "build/$name/Testing/Temporary/LastTestsFailed.log"
  if ! ctest --preset "$name"; then
    # Seen here twice in about 2500 wine runs of the tests: wine64 ended a run
    # with status 1 and no output at all. The failed tests run once more, so a
    # real failure (one that repeats) still fails CI; the log keeps both runs.
    echo "== $name: some tests failed; running the failed ones once more"
    ctest --preset "$name" --rerun-failed || status=$?
  fi
  "$server" -w || true
  # The prefix takes over 1 GiB, and no later step uses it.
  [ "$status" -ne 0 ] || rm -rf "$WINEPREFIX"
  return "$status"
}

run_target() {
  case $1 in
    mingw) run_wine mingw /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 ;;
    mingw32) run_wine mingw32 /usr/lib/wine/wine /usr/lib/wine/wineserver32 ;;
    *) run_preset "$1" ;;
  esac
}

declare -A pid_of
for name in "${all_targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel_targets" ]; do
    wait -n || true
  done
  step "$name: started (log $logs/$name.log)"
  (
    start=$(date +%s)
    status=0
    run_target "$name" >"$logs/$name.log" 2>&1 || status=$?
    echo "$status $(( $(date +%s) - start ))" >"$logs/$name.status"
    exit "$status"
  ) &
  pid_of[$name]=$!
done

failed=()
for name in "${all_targets[@]}"; do
  wait "${pid_of[$name]}" || true
  read -r status seconds <"$logs/$name.status"
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$logs/$name.log" | tail -n 1 || true)
  step "$name: status $status after ${seconds}s; ${summary:-no test summary}"
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
  fi
done

for name in "${failed[@]}"; do
  echo "======== $name: log $logs/$name.log"
  cat "$logs/$name.log"
done
if [ ${#failed[@]} -ne 0 ]; then
  step "failed: ${failed[*]}"
  exit 1
fi
