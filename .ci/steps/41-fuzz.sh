#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" presets, clang 14 with ASan and
# UBSan) and runs each for a bounded time on a scratch copy of its committed
# seed corpus, both at once. Any crash, leak, timeout, out-of-memory or
# broken invariant fails the step; the input that caused it is kept in
# build/fuzz/artifacts/ and shown.
set -euo pipefail
. .ci/lib.sh

need_packages clang-14 libclang-rt-14-dev
seconds=${ZP5_FUZZ_SECONDS:-60}
cmake --workflow --preset fuzz

root=$PWD
artifacts=$root/build/fuzz/artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

targets=(number_parse config_scans check lsp)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  cp "fuzz/corpus/$t/"* "$scratch/$t/"
  # Run inside the scratch folder: libFuzzer may write files into the
  # current one.
  (cd "$scratch" && exec "$root/build/fuzz/fuzz/${t}_fuzzer" -dict="$root/fuzz/$t.dict" \
     -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix="$artifacts/$t-" "$scratch/$t" >"$scratch/$t.log" 2>&1) &
  pids+=($!)
done

step "fuzzing ${targets[*]} for $seconds s each"
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "== $t: $(grep -m1 '^Done' "$scratch/$t.log"), corpus $(ls "$scratch/$t" | wc -l) inputs"
  else
    failed=1
    echo "== $t FAILED; the end of its log:"
    tail -n 60 "$scratch/$t.log"
  fi
done
if [ "$failed" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
  for f in "$artifacts"/*; do
    [ -e "$f" ] || continue
    echo "== input kept in $f:"
    od -A d -c "$f" | head -n 20
  done
  echo "Replay one with build/fuzz/fuzz/<target>_fuzzer <file>; commit it to"
  echo "fuzz/corpus/<target>/ with the fix, as its regression case."
  exit 1
fi
