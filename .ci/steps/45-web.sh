#!/usr/bin/env bash
# The browser playground (the "web" presets): the core built as WebAssembly
# with Debian's emscripten, the module run under Node on the end-to-end cases
# and the reproducibility configurations (the committed hashes), the page's
# JavaScript linted, and the page served over local HTTP and opened as a
# local file in headless Chromium.
set -euo pipefail
. .ci/lib.sh
export CI_START=${CI_START:-$(date +%s)}  # when run on its own

need_packages emscripten nodejs chromium chromium-driver python3-selenium
command -v npm >/dev/null || need_packages npm
# The page's npm packages, exactly as web/package-lock.json pins them (the
# web build runs npm ci again only when the lock file changes).
(cd web && npm ci --no-audit --no-fund --loglevel=error)
# (ccache has nothing to reuse here: no other step compiles with em++.)
ci_without_ccache
em++ --version | head -n 1
cmake --preset web --fresh
# The browser test is registered only where its tools are found: here they
# must be. (The list is read whole first: grep -q leaving early would end
# ctest with SIGPIPE, which pipefail takes for a missing test.)
tests=$(ctest --preset web -N)
grep -q 'web\.browser' <<<"$tests" || { echo "web.browser is not registered"; exit 1; }
cmake --workflow --preset web
ls -l build/web/playground
