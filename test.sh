#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests and runs every
# test: the browser tests (headless chromium) first, then all tests under
# the sanitizers and a short run of each fuzz target, and last all tests
# of the Release build with ctest (the window test on its own virtual X
# server).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

bash tools/install-deps.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DSIM_BUILD_TESTS=ON -DSIM_BUILD_BENCHMARKS=ON
cmake --build build -j2

web_status=0
# The browser build takes the generators and headless programs from build/.
SIM_WEB_HOST_BUILD="$PWD/build" sh web/test.sh || web_status=$?

# All tests again under the address and undefined-behaviour sanitizers, and
# a few seconds of each fuzz target.
sanitizer_status=0
tools/sanitizer-tests.sh || sanitizer_status=$?
fuzz_status=0
tools/fuzz.sh || fuzz_status=$?

cd build
ctest_status=0
# Every test counts on its first run, except the window tests (label
# "window"): they drive a real X server with xdotool, whose key mapping can
# lose a race on a loaded machine, and a failing one runs once more. A fault
# of ours fails both times. They run first, so that ctest's last summary
# counts all the other tests.
ctest --output-on-failure --timeout 600 -L window --repeat until-pass:2 || ctest_status=$?
ctest --output-on-failure --timeout 600 -LE window || ctest_status=$?
if ((web_status != 0)); then
  echo "Browser-Tests fehlgeschlagen (browser tests failed), Status $web_status" >&2
fi
if ((sanitizer_status != 0 || fuzz_status != 0)); then
  echo "Sanitizer-Tests oder Fuzz-Ziele fehlgeschlagen (sanitizer tests or fuzz targets failed)" >&2
fi
exit $((ctest_status != 0 || web_status != 0 || sanitizer_status != 0 || fuzz_status != 0))
