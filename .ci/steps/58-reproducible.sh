#!/usr/bin/env bash
# Reproducible release files: the .deb, the Windows ZIP and both Linux
# archives, built twice from this commit in two differently named folders,
# with nothing exported (SOURCE_DATE_EPOCH unset), must have the same sha256
# sums. The first build is the one the steps before made in this checkout
# (50-package, 55-windows-zip, 57-linux-archive), where it is a clean
# checkout of the commit and holds all four; else a clone of its own. The
# second is a clone in a folder of another name and depth, built without
# ccache, so that every object in it is compiled anew. The member times must
# be the last commit's; a copy of the source that is no git checkout (git
# archive) must give the release date of cmake/reproducible.cmake, which must
# be the changelog's date. A clone builds the .deb without the tests, which
# the package step runs; the tests change nothing the package holds.
set -euo pipefail
. .ci/lib.sh
export CI_START=${CI_START:-$(date +%s)}  # when run on its own

need_packages git dpkg-dev file mandoc gzip python3 g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu \
  libc6-dev-arm64-cross

unset SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(zp5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
commit=$(git rev-parse HEAD)
commit_time=$(git log -1 --format=%ct)
release_epoch=$(sed -n 's/^set(ZP5_RELEASE_EPOCH \([0-9]*\))$/\1/p' cmake/reproducible.cmake)
changelog_date=$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -n 1)
changelog_epoch=$(date -d "$changelog_date" +%s)
[ "$release_epoch" = "$changelog_epoch" ] || {
  echo "ZP5_RELEASE_EPOCH is $release_epoch, the changelog's date ($changelog_date) is $changelog_epoch"
  exit 1
}

files=("build/release/zp5_${version}_${arch}.deb"
       "build/windows-zip/zp5-${version}-x86_64-windows.zip"
       "build/linux-archive/zp5-${version}-x86_64-linux.tar.gz"
       "build/linux-archive-aarch64/zp5-${version}-aarch64-linux.tar.gz")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Builds every release file in the source folder $1 (quietly; the log is
# printed when a build fails).
build_release_files() (
  cd "$1"
  {
    cmake --preset release -DBUILD_TESTING=OFF
    cmake --build --preset release
    cpack --preset release
    for preset in windows-zip linux-archive linux-archive-aarch64; do
      cmake --workflow --preset "$preset"
    done
  } >"$1.log" 2>&1 || { cat "$1.log"; exit 1; }
)

# This checkout serves as the first build where it is a clean checkout of
# the commit and the steps before left every release file in it.
first="$PWD"
[ "$(git rev-parse HEAD)" = "$commit" ] && [ -z "$(git status --porcelain --untracked-files=no)" ] || first=""
for f in "${files[@]}"; do
  [ -n "$first" ] && [ -f "$first/$f" ] || first=""
done
sources=("${first:-$tmp/first/zp5}" "$tmp/second clone/elsewhere/zp5-src")
ci_without_ccache
for src in "${sources[@]}"; do
  if [ "$src" = "$PWD" ]; then
    step "the first build: the release files the steps before made in $src"
    continue
  fi
  step "building the release files in $src"
  git clone -q "$PWD" "$src"
  git -C "$src" checkout -q --detach "$commit"
  build_release_files "$src"
done

step "sha256 of each release file, in both clones"
status=0
for f in "${files[@]}"; do
  a=$(sha256sum <"${sources[0]}/$f" | cut -d' ' -f1)
  b=$(sha256sum <"${sources[1]}/$f" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then
    echo "same     $a  $(basename "$f")"
  else
    echo "DIFFERS  $a / $b  $(basename "$f")"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

# The time of every member, as seconds since 1970: one value, the one wanted.
member_times() {
  case $1 in
    *.tar.gz) tar tvzf "$1" --full-time --utc | awk '{print $4 " " $5}' ;;
    *.zip) TZ=UTC unzip -Z -T "$1" | awk '/^[-d]/ {print $7}' |
             sed 's/^\(....\)\(..\)\(..\)\.\(..\)\(..\)\(..\)$/\1-\2-\3 \4:\5:\6/' ;;
    *.deb) dpkg-deb --fsys-tarfile "$1" | tar tv --full-time --utc | awk '{print $4 " " $5}' ;;
  esac | sort -u | while read -r d t; do date -u -d "$d $t" +%s; done | sort -u
}
step "member times: the last commit's, $commit_time"
for f in "${files[@]}"; do
  times=$(member_times "${sources[0]}/$f")
  wanted=$commit_time
  # A zip member's time counts in steps of two seconds: an odd time is kept
  # as the second before it.
  case $f in *.zip) wanted=$(( commit_time - commit_time % 2 )) ;; esac
  [ "$times" = "$wanted" ] || { echo "$(basename "$f"): member times $times, not $wanted"; exit 1; }
  echo "$(basename "$f"): every member at $wanted"
done

step "a source folder that is no git checkout: the release date, $release_epoch"
plain="$tmp/exported/zp5"
mkdir -p "$plain"
git archive "$commit" | tar -x -C "$plain"
(cd "$plain" && cmake --workflow --preset linux-archive >"$plain.log" 2>&1) || { cat "$plain.log"; exit 1; }
times=$(member_times "$plain/build/linux-archive/zp5-${version}-x86_64-linux.tar.gz")
[ "$times" = "$release_epoch" ] || { echo "member times $times, not $release_epoch"; exit 1; }
echo "zp5-${version}-x86_64-linux.tar.gz from git archive: every member at $release_epoch"
