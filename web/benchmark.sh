#!/bin/sh
# Measures the browser site (no pass or fail): bytes per program served and
# as a single file, time to the first screen (served and from disk, also
# with Chromium's CPU slowed down four times), CPU while a program waits
# for a key. Uses the site built by build.sh (SIM_SITE_DIR, default site/).
set -eu

WEB=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$WEB")
SITE=${SIM_SITE_DIR:-$ROOT/site}
HOST_BUILD=${SIM_WEB_HOST_BUILD:-$ROOT/build-browser}

if [ ! -f "$SITE/index.html" ]; then
  echo "benchmark.sh: erst web/build.sh ausführen" >&2
  exit 1
fi
cd "$WEB"
if [ ! -d node_modules/playwright-core ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
fi
exec node tests/run.mjs "$SITE" "$HOST_BUILD" --benchmark
