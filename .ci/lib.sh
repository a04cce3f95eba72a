# Helpers for the CI steps: sourced, not run.

# Installs, with apt-get, those of the named Debian packages that are missing.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# Prints a step heading with the time since the run began.
step() {
  echo "== [$(( $(date +%s) - CI_START ))s] $*"
}

# Builds tests/consumer/project in the scratch folder $2 against the zp5
# installed or unpacked under the prefix $1, runs its firmware and its
# CHECK_AGAINST test.
build_consumer_project() {
  local prefix=$1 consumer=$2
  cp -r tests/consumer/project "$consumer"
  cmake -S "$consumer" -B "$consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$consumer/build" >/dev/null
  "$consumer/build/firmware"
  ctest --test-dir "$consumer/build" --output-on-failure
}
