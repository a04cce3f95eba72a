#!/usr/bin/env bash
# The same build and test suite with clang 14 instead of g++, warnings as
# errors (the "clang" presets).
set -euo pipefail
. .ci/lib.sh

need_packages clang
clang++ --version | head -n 1
cmake --workflow --preset clang --fresh
