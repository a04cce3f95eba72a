# shellcheck shell=bash
# Helpers for the CI steps: sourced, not run.

# When the run began: set by the first script that sources this file, so
# that .ci/run and its steps count from one start, and a step run on its own
# from its own.
export CI_START=${CI_START:-$(date +%s)}

# Job counts follow the processors this run may use (nproc honours taskset
# and cgroup limits), for every cmake --build and ctest that names none.
# A step that runs builds side by side divides them itself.
CI_CPUS=${CI_CPUS:-$(nproc)}
export CI_CPUS
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$CI_CPUS}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CI_CPUS}

# ccache for every build folder configured from here on, its cache inside
# this checkout's build/ so that a fresh clone starts from nothing. What it
# saves is work done twice within one run: the consumer tests of every
# native test suite (dev, portable, clang, asan, release) compile zp5 from
# the same sources with the same compiler and flags in a project of their
# own. Paths are taken relative to the checkout (base_dir), and the depend
# mode reads the compiler's own dependency list instead of running the
# preprocessor a second time, so a miss costs next to nothing. The steps
# that make release files for the reproducibility comparison turn it off
# (ci_without_ccache).
if command -v ccache >/dev/null 2>&1 && [ -z "${CI_NO_CCACHE:-}" ]; then
  export CCACHE_DIR=${CCACHE_DIR:-$PWD/build/ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=true CCACHE_DEPEND=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

# Builds configured after this compile every object themselves.
ci_without_ccache() {
  unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
  export CCACHE_DISABLE=true
}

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

# The step times of this run, one "seconds<TAB>status<TAB>name" line each.
export CI_TIMES=${CI_TIMES:-$PWD/build/ci-times.tsv}

# Runs one step, "$1" its name and the rest its command; prints and records
# its time. A failing step ends the run with its status, after the table.
run_step() {
  local name=$1 start status=0 seconds cpu
  shift
  step "$name"
  start=$(date +%s)
  children_cpu_seconds
  cpu=$CI_CHILDREN_CPU
  # In the background and waited for: a function's commands then still stop
  # at the first failure (set -e holds nowhere inside a command tested by ||).
  "$@" &
  wait $! || status=$?
  seconds=$(( $(date +%s) - start ))
  children_cpu_seconds
  cpu=$(( (CI_CHILDREN_CPU - cpu + 500) / 1000 ))
  mkdir -p "$(dirname "$CI_TIMES")"
  printf '%s\t%s\t%s\t%s\n' "$seconds" "$status" "$name" "$cpu" >>"$CI_TIMES"
  if [ "$status" -ne 0 ]; then
    step "$name: FAILED with status $status after ${seconds}s"
    step_times
    exit "$status"
  fi
  step "$name: ${seconds}s (processor time ${cpu}s)"
}

# Sets CI_CHILDREN_CPU to the processor time, user and system, of this
# shell's finished children, in milliseconds. (times reports on the shell it runs
# in, so it runs here, not in a command substitution.)
children_cpu_seconds() {
  local file
  file=$(mktemp)
  times >"$file"
  CI_CHILDREN_CPU=$(tail -n 1 "$file" |
    awk '{ split($1, u, "m"); split($2, s, "m"); printf "%d\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }')
  rm -f "$file"
}

# The space left on the checkout's file system, and what build/ holds: a
# run whose tests fail creating folders or files may have run out of it.
disk_report() {
  local free_kib build_kib
  free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
  build_kib=$(du -sk build 2>/dev/null | cut -f 1 || true)
  printf '== disk: %s MiB free on the checkout'"'"'s file system; build/ holds %s MiB\n' \
    "$(( free_kib / 1024 ))" "$(( ${build_kib:-0} / 1024 ))"
}

# The table of step times so far, with the total and the processors used,
# and the disk space left.
step_times() {
  disk_report
  [ -f "$CI_TIMES" ] || return 0
  echo "== step times on $CI_CPUS processors (wall and processor seconds):"
  awk -F '\t' '{ printf "%6d %7d  %s%s\n", $1, $4, $3, ($2 == 0 ? "" : "  (FAILED, status " $2 ")"); total += $1; cpu += $4 }
                END { printf "%6d %7d  all the steps together\n", total, cpu }' "$CI_TIMES"
  echo "$(( $(date +%s) - CI_START )) s since the run began"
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
