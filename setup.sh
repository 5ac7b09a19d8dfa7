#!/usr/bin/env bash
# Installs what is missing, builds the simulations (Release, into
# build/) and starts the launcher.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DSIM_BUILD_TESTS=OFF -DSIM_BUILD_BENCHMARKS=OFF
cmake --build build -j2
exec bash ./simulationen "$@"
