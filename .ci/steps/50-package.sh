#!/usr/bin/env bash
# The Debian package: the release workflow (configure, build, test, package)
# with the manual-page checks required, the files a plain `cmake --install`
# lays out, then the .deb itself: its control fields, its zp5 run on every
# example it ships and compared with the expected outputs committed in
# examples/, its CMake package used by a consumer project, and lintian,
# which must report no error or warning.
set -euo pipefail
. .ci/lib.sh

need_packages dpkg-dev file lintian mandoc man-db gzip

version=$(sed -n 's/^project(zp5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb="build/release/zp5_${version}_${arch}.deb"

# Nothing exported: the package takes the last commit's time by itself
# (56-reproducible.sh compares two builds).
unset SOURCE_DATE_EPOCH
export ZP5_REQUIRE_MAN_TOOLS=1
rm -f build/release/zp5_*.deb
cmake --workflow --preset release --fresh
[ -f "$deb" ] || { echo "no $deb"; ls build/release/*.deb 2>/dev/null; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

examples=()
for ini in examples/*/zp5.ini; do examples+=("$(basename "$(dirname "$ini")")"); done
[ ${#examples[@]} -ge 3 ] || { echo "expected at least three examples"; exit 1; }

# The expected output committed beside examples/<name>/zp5.ini.
expected_of() {
  local name out
  out=$(sed -n 's/^OutFile=//p' "examples/$1/zp5.ini" | head -n 1 | tr -d '\r')
  case "$out" in
    *.*) name="${out%.*}.expected.${out##*.}" ;;
    *) name="$out.expected" ;;
  esac
  printf '%s\n' "$out" "examples/$1/$name"
}

step "plain install into a prefix, stripped, as the README gives it"
cmake --install build/release --prefix "$tmp/prefix" --strip >/dev/null
for f in bin/zp5 bin/zp5-check share/man/man1/zp5.1 share/man/man1/zp5-check.1 share/doc/zp5/README.md share/doc/zp5/copyright \
         share/doc/zp5/changelog share/doc/zp5/docs/build-integration.md share/cmake/zp5/zp5-config.cmake \
         share/cmake/zp5/zp5-config-version.cmake share/cmake/zp5/Zp5AddTable.cmake; do
  [ -f "$tmp/prefix/$f" ] || { echo "cmake --install did not install $f"; exit 1; }
done
for page in zp5 zp5-check; do cmp "man/$page.1" "$tmp/prefix/share/man/man1/$page.1"; done
file "$tmp/prefix/bin/zp5" | grep -q ', stripped' || { echo "the installed bin/zp5 is not stripped"; exit 1; }
echo "bin/zp5: $(stat -c %s "$tmp/prefix/bin/zp5") bytes, stripped"
for name in "${examples[@]}"; do
  mapfile -t pair < <(expected_of "$name")
  cmp "${pair[1]}" "$tmp/prefix/share/doc/zp5/examples/$name/$(basename "${pair[1]}")"
  cmp "examples/$name/zp5.ini" "$tmp/prefix/share/doc/zp5/examples/$name/zp5.ini"
done

step "the package: $deb"
dpkg-deb -I "$deb"
for field in Package Version Architecture Maintainer Section Description Depends; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || { echo "control field $field is empty"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
head -n 1 packaging/changelog | grep -qF "zp5 ($version) " ||
  { echo "packaging/changelog does not begin with zp5 $version"; exit 1; }
dpkg-deb -x "$deb" "$tmp/root"
for page in zp5 zp5-check; do
  zcat "$tmp/root/usr/share/man/man1/$page.1.gz" | cmp - "man/$page.1"
done
zcat "$tmp/root/usr/share/doc/zp5/changelog.gz" | cmp - packaging/changelog
cmp docs/build-integration.md "$tmp/root/usr/share/doc/zp5/docs/build-integration.md"

step "the unpacked zp5-check and zp5 on the examples it ships"
for name in "${examples[@]}"; do
  mapfile -t pair < <(expected_of "$name")
  mkdir -p "$tmp/run/$name"
  cp "$tmp/root/usr/share/doc/zp5/examples/$name/zp5.ini" "$tmp/run/$name/"
  findings=$("$tmp/root/usr/bin/zp5-check" "$tmp/run/$name/zp5.ini" </dev/null) ||
    { echo "$name: the unpacked zp5-check does not check it clean:"; echo "$findings"; exit 1; }
  [ -z "$findings" ] || { echo "$name: the unpacked zp5-check printed:"; echo "$findings"; exit 1; }
  (cd "$tmp/run/$name" && "$tmp/root/usr/bin/zp5" </dev/null)
  cmp "${pair[1]}" "$tmp/run/$name/${pair[0]}"
  echo "$name: ${pair[0]} matches ${pair[1]}"
done

step "the package's CMake package in a consumer project"
# The unpacked tree stands for /usr: its zp5::zp5 must point into it.
build_consumer_project "$tmp/root/usr" "$tmp/consumer"

step "lintian"
lintian --fail-on error,warning --info "$deb"
echo "lintian: no error or warning"
