#!/usr/bin/env bash
# Builds every test with AddressSanitizer (leak check included) and
# UndefinedBehaviorSanitizer in build-asan/ and runs them all with ctest.
# The first finding ends the test it occurs in. Leaks inside the display's
# system libraries are suppressed by name (tools/sanitizer-leaks.supp);
# nothing of ours is.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# GCC's flow analysis on instrumented code reports values in the standard
# library's <regex> as maybe uninitialized that are not; clang does not.
if "${CXX:-c++}" --version 2>/dev/null | grep -q "Free Software Foundation"; then
  flags+=" -Wno-maybe-uninitialized"
fi
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DSIM_BUILD_TESTS=ON -DSIM_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j2

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
# Quoted, so that the path may hold a space or a colon.
export LSAN_OPTIONS="suppressions='$PWD/tools/sanitizer-leaks.supp':print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
# As in the plain run, only the window tests (label "window") get a second
# run when they fail; every other test counts on its first. Left out here:
# the package test, which packs the release build's programs, not these.
status=0
ctest --output-on-failure --timeout 900 -L window --repeat until-pass:2 "$@" || status=$?
ctest --output-on-failure --timeout 900 -LE window -E '^packaging\.deb$' "$@" || status=$?
exit "$status"
