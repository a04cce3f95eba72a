#!/usr/bin/env bash
# The Linux archives, zp5-<version>-<processor>-linux.tar.gz for x86-64 and
# aarch64: each must hold the prefix layout (bin/zp5, bin/zp5-check, the
# manual pages, README, LICENSE, the examples, the CMake package) with a
# stripped, statically linked zp5 and zp5-check (no program interpreter);
# zp5-check must check every example it carries clean, and zp5's output on
# each equal the expected file (aarch64 under qemu-aarch64, without -L:
# a static binary needs no target libraries). The missing-zp5.ini message must
# choose its code page from the locale variables as the dynamic build does.
# The x86-64 archive's CMake package then builds the consumer project.
set -euo pipefail
. .ci/lib.sh
export CI_START=${CI_START:-$(date +%s)}  # when run on its own

need_packages file binutils qemu-user g++-aarch64-linux-gnu libc6-dev-arm64-cross libc-bin

version=$(sed -n 's/^project(zp5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The dynamic x86-64 build to compare with: the dev build CI made, else zp5
# alone.
dynamic_x86_64=build/dev/zp5
if [ ! -x "$dynamic_x86_64" ]; then
  cmake --workflow --preset zp5 >/dev/null
  dynamic_x86_64=build/zp5/zp5
fi

# The missing-zp5.ini message in code page 866 and in UTF-8.
message='Не могу открыть файл zp5.ini'
printf '%s' "$message" | iconv -f UTF-8 -t CP866 >"$tmp/cp866.txt"
printf '%s' "$message" >"$tmp/utf8.txt"

# Runs "$@" in an empty folder with the locale variables LC_ALL, LC_CTYPE and
# LANG set from $1 $2 $3 ("-" unsets one) and prints its output and status.
missing_ini_run() {
  local lc_all=$1 lc_ctype=$2 lang=$3 dir
  shift 3
  dir=$(mktemp -d -p "$tmp")
  local env_args=(-u LC_ALL -u LC_CTYPE -u LANG)
  [ "$lc_all" = - ] || env_args+=("LC_ALL=$lc_all")
  [ "$lc_ctype" = - ] || env_args+=("LC_CTYPE=$lc_ctype")
  [ "$lang" = - ] || env_args+=("LANG=$lang")
  local status=0
  (cd "$dir" && env "${env_args[@]}" "$@" </dev/null) || status=$?
  echo "status $status"
}

# LC_ALL LC_CTYPE LANG and the code page wanted.
locale_cases=(
  "ru_RU.CP866 - - cp866" "ru_RU.IBM866 - - cp866" "'' ru_RU.ibm-866 - cp866"
  "- - ru_RU.cp866@euro cp866" "C.UTF-8 ru_RU.CP866 - utf8" "ru_RU.UTF-8 - - utf8"
  "ru_RU.KOI8-R - - utf8" "- - - utf8" "C - ru_RU.CP866 utf8"
)

# $1 the processor, $2 the static zp5 as a command (an emulator first where
# needed), $3 the dynamic build's zp5 as a command, or empty.
check_code_pages() {
  local processor=$1 static=$2 dynamic=$3 case lc_all lc_ctype lang want
  for case in "${locale_cases[@]}"; do
    eval "set -- $case"
    lc_all=$1 lc_ctype=$2 lang=$3 want=$4
    missing_ini_run "$lc_all" "$lc_ctype" "$lang" $static >"$tmp/static.out"
    { cat "$tmp/$want.txt"; echo "status 1"; } | cmp -s - "$tmp/static.out" || {
      echo "$processor: LC_ALL=$lc_all LC_CTYPE=$lc_ctype LANG=$lang: not the $want message:"
      od -c "$tmp/static.out" | head -n 5
      exit 1
    }
    if [ -n "$dynamic" ]; then
      missing_ini_run "$lc_all" "$lc_ctype" "$lang" $dynamic >"$tmp/dynamic.out"
      cmp -s "$tmp/static.out" "$tmp/dynamic.out" || {
        echo "$processor: LC_ALL=$lc_all LC_CTYPE=$lc_ctype LANG=$lang: static and dynamic differ"
        exit 1
      }
    fi
  done
  echo "$processor: the missing-zp5.ini message in the code page each of" \
    "${#locale_cases[@]} locale settings asks for${dynamic:+, as the dynamic build writes it}"
}

check_archive() {
  local processor=$1 emulator=$2 readelf=$3 dynamic=$4
  local name="zp5-${version}-${processor}-linux"
  local archive="build/linux-archive${5}/$name.tar.gz"
  step "$name.tar.gz"
  rm -f "$archive"
  cmake --workflow --preset "linux-archive${5}" --fresh >"$tmp/$name.log" 2>&1 ||
    { cat "$tmp/$name.log"; exit 1; }
  [ -f "$archive" ] || { echo "no $archive"; exit 1; }
  tar -xzf "$archive" -C "$tmp"
  local root="$tmp/$name"
  for f in bin/zp5 bin/zp5-check share/man/man1/zp5.1 share/man/man1/zp5-check.1 \
           share/doc/zp5/README.md share/doc/zp5/LICENSE share/doc/zp5/docs/build-integration.md \
           share/doc/zp5/zp5-check.html \
           share/cmake/zp5/zp5-config.cmake share/cmake/zp5/Zp5AddTable.cmake; do
    [ -f "$root/$f" ] || { echo "$archive has no $name/$f"; exit 1; }
  done
  cmp man/zp5.1 "$root/share/man/man1/zp5.1"
  cmp LICENSE "$root/share/doc/zp5/LICENSE"
  local program
  for program in zp5 zp5-check; do
    file "$root/bin/$program"
    if "$readelf" -l "$root/bin/$program" | grep -q 'INTERP'; then
      echo "$name/bin/$program has a program interpreter: not a static binary"; exit 1
    fi
    "$readelf" -d "$root/bin/$program" 2>&1 | grep -q 'no dynamic section' ||
      { echo "$name/bin/$program has a dynamic section"; exit 1; }
    "$readelf" -S "$root/bin/$program" | grep -q '\.symtab' &&
      { echo "$name/bin/$program is not stripped"; exit 1; }
    echo "$name/bin/$program: static (no interpreter, no dynamic section), stripped"
  done

  local count=0 ini example out expected run findings
  for ini in "$root"/share/doc/zp5/examples/*/zp5.ini; do
    example=$(basename "$(dirname "$ini")")
    out=$(sed -n 's/^OutFile=//p' "$ini" | head -n 1 | tr -d '\r')
    expected="examples/$example/${out%.*}.expected.${out##*.}"
    run="$tmp/run-$processor/$example"
    mkdir -p "$run"
    cp "$ini" "$run/"
    findings=$(cd "$run" && $emulator "$root/bin/zp5-check" </dev/null) ||
      { echo "$example: zp5-check does not check it clean:"; echo "$findings"; exit 1; }
    [ -z "$findings" ] || { echo "$example: zp5-check printed:"; echo "$findings"; exit 1; }
    (cd "$run" && $emulator "$root/bin/zp5" </dev/null)
    cmp "$expected" "$run/$out"
    echo "$example: $out matches $expected"
    count=$((count + 1))
  done
  [ "$count" -ge 3 ] || { echo "expected at least three examples in the archive, ran $count"; exit 1; }
  check_code_pages "$processor" "$emulator $root/bin/zp5" "$dynamic"
}

check_archive x86_64 "" readelf "$PWD/$dynamic_x86_64" ""
# The dynamic aarch64 build of the cross step, where it ran.
dynamic_aarch64=""
[ -x build/aarch64/zp5 ] && dynamic_aarch64="qemu-aarch64 -L /usr/aarch64-linux-gnu $PWD/build/aarch64/zp5"
check_archive aarch64 qemu-aarch64 aarch64-linux-gnu-readelf "$dynamic_aarch64" -aarch64

step "the x86-64 archive's CMake package in a consumer project"
build_consumer_project "$tmp/zp5-${version}-x86_64-linux" "$tmp/consumer"
