#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running the simulations
# need, and with --tests also what the tests need. Only missing packages are
# installed; the package lists are refreshed only when something is missing.
# Runs without questions.
set -euo pipefail

# What building and running the simulations needs.
PACKAGES=(
  build-essential     # compiler and make
  cmake
  libsdl2-dev         # the window, keyboard and sound
  hershey-fonts-data  # source of the stroked script font
  console-setup-linux # VGA console fonts for the text and graphics fonts
  gzip
  python3             # serves the browser site locally
  dpkg-dev            # cpack -G DEB works out the package's dependencies
)
# What the tests need on top (install-deps.sh --tests).
TEST_PACKAGES=(
  libgtest-dev        # tests
  libbenchmark-dev    # benchmarks
  xvfb                # the window test runs on a virtual X server
  xauth
  xdotool             # real key presses in the window test
  emscripten          # the browser build
  chromium            # the browser tests (headless)
  firefox-esr         # the browser tests in Firefox (headless, WebDriver BiDi)
  desktop-file-utils  # the package test checks the menu entries
  man-db              # the package test renders the manual pages
  clang               # the fuzz targets (libFuzzer)
  libclang-rt-14-dev  # libFuzzer and clang's sanitizer runtimes
)
if [[ ${1:-} == --tests ]]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
  # The browser tests run on node with npm. A machine may have them from
  # elsewhere (a node build that brings its own npm and conflicts with
  # Debian's npm package): then they are used as they are.
  command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
  command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

run_as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    run_as_root=(sudo)
  else
    echo "Fehlende Pakete (missing packages): ${missing[*]}" >&2
    echo "Bitte als root ausführen (run as root)." >&2
    exit 1
  fi
fi

echo "Installiere (installing): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -q
"${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
