#!/usr/bin/env bash
# The Windows archive: the windows-zip workflow builds zp5.exe for
# x86_64-w64-mingw32 (Release, no tests) and packs the ZIP with CPack. The
# archive must hold a stripped zp5.exe, README.md, LICENSE, the manual pages
# as zp5.html and zp5-check.html and the examples; its zp5-check.exe checks
# every example it carries clean, and its zp5.exe then runs under wine64 on every
# example it carries, and each output must equal the expected file with
# every line ending in CR LF, the expected file of the archive byte for
# byte (it has CR LF line ends too). The HTML pages carry their own style,
# and build-integration.md lies in docs/.
set -euo pipefail
. .ci/lib.sh

need_packages g++-mingw-w64-x86-64-posix wine64 mandoc unzip python3

version=$(sed -n 's/^project(zp5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="zp5-${version}-x86_64-windows"
zip="build/windows-zip/$name.zip"
rm -f "$zip"
unset SOURCE_DATE_EPOCH  # the archive takes the last commit's time by itself
cmake --workflow --preset windows-zip --fresh
[ -f "$zip" ] || { echo "no $zip"; ls build/windows-zip/*.zip 2>/dev/null; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unzip -q "$zip" -d "$tmp"
root="$tmp/$name"

step "the archive's contents"
unzip -l "$zip"
for f in zp5.exe zp5-check.exe README.md LICENSE zp5.html zp5-check.html cmake/zp5-config.cmake \
         docs/build-integration.md; do
  [ -f "$root/$f" ] || { echo "$zip has no $name/$f"; exit 1; }
done
cmp README.md "$root/README.md"
cmp LICENSE "$root/LICENSE"
cmp docs/build-integration.md "$root/docs/build-integration.md"
for page in zp5.html zp5-check.html; do
  grep -q '<style>' "$root/$page" || { echo "$page has no style of its own"; exit 1; }
  ! grep -q 'rel="stylesheet"' "$root/$page" || { echo "$page links a stylesheet"; exit 1; }
done
grep -q 'DIAGNOSTICS' "$root/zp5.html" || { echo "zp5.html is not the manual page"; exit 1; }
grep -q 'FINDINGS' "$root/zp5-check.html" || { echo "zp5-check.html is not its manual page"; exit 1; }
for exe in zp5.exe zp5-check.exe; do
  nm_out=$(x86_64-w64-mingw32-nm "$root/$exe" 2>&1 || true)
  case "$nm_out" in
    *"no symbols"*) echo "$exe is stripped" ;;
    *) echo "$exe is not stripped:"; echo "$nm_out" | head -n 5; exit 1 ;;
  esac
done

step "the archive's zp5-check.exe and zp5.exe under wine64 on its examples"
export WINEPREFIX="$PWD/build/windows-zip/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
/usr/lib/wine/wine64 wineboot --init
/usr/lib/wine/wineserver64 -w
count=0
for ini in "$root"/examples/*/zp5.ini; do
  example=$(basename "$(dirname "$ini")")
  out=$(sed -n 's/^OutFile=//p' "$ini" | head -n 1 | tr -d '\r')
  expected="examples/$example/${out%.*}.expected.${out##*.}"
  tr -d '\r' <"$(dirname "$ini")/$(basename "$expected")" | cmp - "$expected"
  run="$tmp/run/$example"
  mkdir -p "$run"
  cp "$ini" "$run/"
  findings=$(cd "$run" && /usr/lib/wine/wine64 "$root/zp5-check.exe" </dev/null) ||
    { echo "$example: zp5-check.exe does not check it clean:"; echo "$findings"; exit 1; }
  [ -z "$findings" ] || { echo "$example: zp5-check.exe printed:"; echo "$findings"; exit 1; }
  (cd "$run" && /usr/lib/wine/wine64 "$root/zp5.exe" </dev/null)
  lines=$(wc -l <"$run/$out")
  crlf=$(grep -c $'\r$' "$run/$out" || true)
  [ "$lines" -eq "$crlf" ] || { echo "$example: $((lines - crlf)) of $lines lines end without CR"; exit 1; }
  tr -d '\r' <"$run/$out" | cmp - "$expected"
  cmp "$run/$out" "$(dirname "$ini")/$(basename "$expected")"
  echo "$example: $out matches $expected (CR LF line ends), and the archive's copy byte for byte"
  count=$((count + 1))
done
/usr/lib/wine/wineserver64 -w || true
rm -rf "$WINEPREFIX"
[ "$count" -ge 3 ] || { echo "expected at least three examples in the archive, ran $count"; exit 1; }
