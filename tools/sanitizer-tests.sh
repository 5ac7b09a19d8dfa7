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
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizer-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
# Left out here (the plain run has it): the window test that types umlauts
# with xdotool. xdotool maps each umlaut to a spare key only for the moment
# of the key press, and the slower instrumented window often looks the key
# up after the mapping is gone, so the test fails at random. Also left out:
# the package test, which packs the release build's programs, not these.
ctest --output-on-failure --timeout 900 --repeat until-pass:2 \
  -E 'WindowOnXvfb\.RealKeyPressesArriveAsDosKeys|^packaging\.deb$' "$@"
