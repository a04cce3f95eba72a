#!/usr/bin/env bash
# Static analysis of the sources: cppcheck, and clang-tidy with the checks in
# .clang-tidy (every finding is an error). Uses the compilation database of
# the native build (build/dev), configuring it when it is missing.
set -euo pipefail
. .ci/lib.sh

need_packages cppcheck clang-tidy
[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null

step "cppcheck $(cppcheck --version | cut -d' ' -f2) on src/"
cppcheck --std=c++20 --language=c++ -I src \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --error-exitcode=1 -q src/*.cpp

step "clang-tidy on src/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p build/dev -quiet -j "$(nproc)" "$PWD/src/.*" >"$log" 2>&1 || {
  grep -E -A3 'error:|warning:' "$log" || tail -n 40 "$log"
  exit 1
}
echo "clang-tidy: no findings"
