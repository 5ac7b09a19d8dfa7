#!/bin/sh
# Builds the site and runs the browser tests: Debian's chromium, headless,
# driven by playwright-core, and Debian's firefox-esr, headless, driven over
# WebDriver BiDi by puppeteer-core (npm; never a browser download). Prints
# "N passed, M failed" and exits non-zero on a failure.
set -eu

WEB=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$WEB")
SITE=${SIM_SITE_DIR:-$ROOT/site}
HOST_BUILD=${SIM_WEB_HOST_BUILD:-$ROOT/build-browser}

if [ ! -x "${SIM_CHROMIUM:-/usr/bin/chromium}" ]; then
  echo "test.sh: chromium fehlt (apt-get install chromium)" >&2
  exit 1
fi
if [ ! -x "${SIM_FIREFOX:-/usr/bin/firefox-esr}" ]; then
  echo "test.sh: firefox-esr fehlt (apt-get install firefox-esr)" >&2
  exit 1
fi

SIM_SITE_DIR=$SITE SIM_WEB_HOST_BUILD=$HOST_BUILD "$WEB/build.sh"

# build.sh has installed the npm packages (npm ci).
cd "$WEB"
exec node tests/run.mjs "$SITE" "$HOST_BUILD"
