#!/usr/bin/env bash
# Every C and C++ source of the project must be formatted as .clang-format
# says; clang-format 14 is the reference, as other versions format a little
# differently.
set -euo pipefail
. .ci/lib.sh

need_packages clang-format-14
# (examples/ holds zp5's own output, formatted as the tool writes it.)
dirs=()
for d in src tests fuzz bench web; do [ -d "$d" ] && dirs+=("$d"); done
mapfile -t sources < <(find "${dirs[@]}" -type f \
  \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' \) | sort)
[ ${#sources[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
echo "checking ${#sources[@]} files with $(clang-format-14 --version)"
clang-format-14 --dry-run --Werror "${sources[@]}"
echo "all formatted"
