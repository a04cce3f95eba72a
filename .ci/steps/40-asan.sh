#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (the "asan" presets): unit, end-to-end, hostile-input and fuzz-corpus tests.
set -euo pipefail
. .ci/lib.sh
export CI_START=${CI_START:-$(date +%s)}  # when run on its own

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset asan
