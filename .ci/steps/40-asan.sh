#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (the "asan" presets): unit, end-to-end, hostile-input and fuzz-corpus tests.
set -euo pipefail
. .ci/lib.sh

cmake --workflow --preset asan

# The same flags given the usual way, through CMAKE_<LANG>_FLAGS, and
# coverage's: zp5 and zp5-check build, link and run (their lighter link
# applies only without such flags).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for flags in "-fsanitize=address,undefined" "--coverage"; do
  step "zp5 and zp5-check built with CMAKE_CXX_FLAGS=$flags"
  dir=build/flags-${flags//[^a-z]/}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
  cmake --build "$dir" --target zp5 zp5-check
  rm -rf "$scratch/run" && mkdir "$scratch/run" && cp examples/pwm-duty/zp5.ini "$scratch/run/"
  (cd "$scratch/run" && "$OLDPWD/$dir/zp5-check" zp5.ini && "$OLDPWD/$dir/zp5")
  cmp "$scratch/run/pwm_duty.c" examples/pwm-duty/pwm_duty.expected.c
done
