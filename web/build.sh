#!/bin/sh
# Builds the simulations for the browser into site/ (Debian's
# emscripten; nothing is downloaded). With --serve, then serves site/ on
# http://localhost:8000/ (python3's http.server; PORT=... for another port).
#
# Two builds: a native one (build-browser, or SIM_WEB_HOST_BUILD) for the
# generators that run at build time and for the headless programs the
# tests compare with, and
# the emscripten one (build-browser-wasm). The npm packages of web/ (the QR
# code library bundled into the site, and the tests' packages) are
# installed from package-lock.json with npm ci when they are missing or
# the lock is newer.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST_BUILD=${SIM_WEB_HOST_BUILD:-$ROOT/build-browser}
WASM_BUILD=${SIM_WEB_BUILD:-$ROOT/build-browser-wasm}
SITE=${SIM_SITE_DIR:-$ROOT/site}
# The programs of the list, "[name]" at the start of each block.
PROGRAMS=$(sed -n 's/^\[\(.*\)\]\r*$/\1/p' "$ROOT/programs/list.txt" | tr '\n' ' ')
JOBS=${JOBS:-2}
# Objects are shared through ccache when it is there.
LAUNCHER=
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
fi

# Debian's emscripten finds its JavaScript tools only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

for tool in emcmake emcc cmake python3 npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "build.sh: $tool fehlt (apt-get install emscripten cmake python3 npm)" >&2
    exit 1
  fi
done

if [ ! -f "$ROOT/web/node_modules/.package-lock.json" ] ||
   [ "$ROOT/web/package-lock.json" -nt "$ROOT/web/node_modules/.package-lock.json" ]; then
  echo "== npm ci (web/node_modules)"
  (cd "$ROOT/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

echo "== native build (generators, headless programs): $HOST_BUILD"
# A native build that exists already (the test command hands over its own
# build/) keeps its settings; a new one is set up without tests and window.
if [ ! -f "$HOST_BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$HOST_BUILD" -DCMAKE_BUILD_TYPE=Release -DSIM_BUILD_TESTS=OFF \
    -DSIM_BUILD_BENCHMARKS=OFF -DSIM_WITH_WINDOW=OFF $LAUNCHER >/dev/null
fi
# sim_pictures: the start page's pictures and the icons, made by the
# headless machine; sim_first_start_files: the files the pages bring along
# for a new working directory (waves' Wogen.ini), written by the programs;
# sim_experiments: the prepared experiments (build-browser/versuche).
# shellcheck disable=SC2086
cmake --build "$HOST_BUILD" -j"$JOBS" --target fontgen strokefontgen drivergen $PROGRAMS \
  sim_pictures sim_first_start_files sim_experiments

echo "== emscripten build: $WASM_BUILD"
emcmake cmake -S "$ROOT" -B "$WASM_BUILD" -DCMAKE_BUILD_TYPE=Release -DSIM_BUILD_TESTS=OFF \
  -DSIM_BUILD_BENCHMARKS=OFF -DSIM_WITH_WINDOW=OFF \
  -DSIM_HOST_TOOLS_DIR="$HOST_BUILD/tools" $LAUNCHER >/dev/null
# shellcheck disable=SC2086
cmake --build "$WASM_BUILD" -j"$JOBS" --target $PROGRAMS

echo "== site: $SITE"
python3 "$ROOT/web/make_site.py" "$ROOT" "$WASM_BUILD" "$HOST_BUILD" "$SITE"
echo "== done: $SITE/index.html"

if [ "${1:-}" = "--serve" ]; then
  PORT=${PORT:-8000}
  echo "== http://localhost:$PORT/ (Ctrl-C beendet)"
  cd "$SITE" && exec python3 -m http.server "$PORT" --bind 127.0.0.1
fi
