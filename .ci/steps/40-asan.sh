#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (the "asan" presets): unit, end-to-end, hostile-input and fuzz-corpus tests.
set -euo pipefail
. .ci/lib.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset asan
