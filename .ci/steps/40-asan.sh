#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (the "asan" presets): unit, end-to-end, hostile-input and fuzz-corpus tests.
set -euo pipefail
. .ci/lib.sh

cmake --workflow --preset asan
