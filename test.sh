#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests and runs every
# test: the browser tests (headless chromium) first, then all other tests
# with ctest (the window test on its own virtual X server).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

bash tools/install-deps.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DSIM_BUILD_TESTS=ON -DSIM_BUILD_BENCHMARKS=ON
cmake --build build -j2

web_status=0
sh web/test.sh || web_status=$?

cd build
ctest_status=0
ctest --output-on-failure --timeout 600 || ctest_status=$?
if ((web_status != 0)); then
  echo "Browser-Tests fehlgeschlagen (browser tests failed), Status $web_status" >&2
fi
exit $((ctest_status != 0 || web_status != 0))
