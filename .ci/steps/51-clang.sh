#!/usr/bin/env bash
# The same build and test suite with clang 14 instead of g++, warnings as
# errors (the "clang" presets).
set -euo pipefail
. .ci/lib.sh
export CI_START=${CI_START:-$(date +%s)}  # when run on its own

need_packages clang
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
clang++ --version | head -n 1
cmake --workflow --preset clang --fresh
