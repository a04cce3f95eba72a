#!/usr/bin/env bash
# Static analysis of everything the repository holds: cppcheck over every C++
# file, clang-tidy over src/ with the checks in .clang-tidy (every finding is
# an error), shellcheck over every shell script and pyflakes over every
# Python file. A finding is mended, or
# suppressed where it stands with its reason; nothing is silenced for a whole
# tool. Uses the compilation database of the native build (build/dev),
# configuring it when it is missing.
set -euo pipefail
. .ci/lib.sh

need_packages git cppcheck clang-tidy shellcheck python3-pyflakes
[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null

# The tracked files that are shell scripts: *.sh, a shell's "#!" line, or a
# sourced file naming its shell ("# shellcheck shell=bash"); and the Python
# ones: *.py or a python "#!" line.
shell_scripts=()
python_files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  first=$(head -n 1 -- "$f" | tr -d '\0')
  case $f in
    *.sh) shell_scripts+=("$f") ;;
    *.py) python_files+=("$f") ;;
    *)
      if [[ $first =~ ^#!.*[/\ ](ba|da)?sh([[:space:]]|$) ]] || grep -qs '^# shellcheck shell=' -- "$f"; then
        shell_scripts+=("$f")
      elif [[ $first =~ ^#!.*python ]]; then
        python_files+=("$f")
      fi
      ;;
  esac
done < <(git ls-files -z)

step "cppcheck $(cppcheck --version | cut -d' ' -f2) on every C++ file"
mapfile -t cpp_files < <(git ls-files '*.cpp')
cppcheck --std=c++20 --language=c++ -I src -I tests -I tests/support --library=googletest \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --error-exitcode=1 -q -j "$(nproc)" "${cpp_files[@]}"
echo "cppcheck: ${#cpp_files[@]} files, no findings"

step "shellcheck $(shellcheck --version | sed -n 's/^version: //p') on ${#shell_scripts[@]} shell scripts"
shellcheck -x "${shell_scripts[@]}"
echo "shellcheck: no findings"

step "pyflakes on ${#python_files[@]} Python files"
pyflakes3 "${python_files[@]}"
echo "pyflakes: no findings"

step "clang-tidy on src/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p build/dev -quiet -j "$(nproc)" "$PWD/src/.*" >"$log" 2>&1 || {
  grep -E -A3 'error:|warning:' "$log" || tail -n 40 "$log"
  exit 1
}
echo "clang-tidy: no findings"
