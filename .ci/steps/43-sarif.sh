#!/usr/bin/env bash
# zp5-check's SARIF log against the official SARIF 2.1.0 schema, when the
# schema is there (../shared/sarif): the examples, every end-to-end case and
# a few configurations of other editors' and formats' habits, with fixes.
set -euo pipefail
. .ci/lib.sh

schema=../shared/sarif/sarif-schema-2.1.0.json
if [ ! -f "$schema" ]; then
  echo "no $schema: skipped"
  exit 0
fi
need_packages python3-jsonschema
[ -x build/dev/zp5-check ] || cmake --workflow --preset dev >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'OutFile="t.c" ; gen\r\nm\xd0\xb0xZP5 = 100\r\nminZP5=\xe2\x88\x92''5\r\nCString=};' >"$work/habits.ini"
printf 'O\0u\0t\0F\0i\0l\0e\0=\0t\0.\0c\0\n\0' >"$work/utf16.ini"
printf 'OutFile=t.c\rmaxZP5=255\rminZP5=0\r' >"$work/mac.ini"
printf '\xef\xbb\xbfOutFile=missing/t\x1b.c\nmaxZP5=1,5e2\nminZP5=0x10\n\x1a;' >"$work/odd.ini"
mapfile -t files < <(find examples tests/e2e/cases -name zp5.ini | sort)
files+=("$work"/*.ini)

status=0
build/dev/zp5-check --format=sarif "${files[@]}" >"$work/all.sarif" || status=$?
[ "$status" -le 1 ] || { echo "zp5-check failed with status $status"; exit 1; }
python3 - "$work/all.sarif" "$schema" <<'PY'
import json, sys
import jsonschema
log = json.load(open(sys.argv[1]))
jsonschema.validate(log, json.load(open(sys.argv[2])))
results = log["runs"][0]["results"]
fixes = sum(1 for r in results if "fixes" in r)
print(f"valid SARIF 2.1.0: {len(results)} results, {fixes} with fixes, "
      f"{len(log['runs'][0]['tool']['driver']['rules'])} rules")
PY
