#!/bin/sh
# Builds the four simulations for the browser into site/ (Debian's
# emscripten; nothing is downloaded). With --serve, then serves site/ on
# http://localhost:8000/ (python3's http.server; PORT=... for another port).
#
# Two builds: a native one (build-browser) for the generators that run at
# build time and for the headless programs the tests compare with, and
# the emscripten one (build-browser-wasm).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST_BUILD=${SIM_WEB_HOST_BUILD:-$ROOT/build-browser}
WASM_BUILD=${SIM_WEB_BUILD:-$ROOT/build-browser-wasm}
SITE=${SIM_SITE_DIR:-$ROOT/site}
PROGRAMS="oscillo franckhertz waves chargefield"
JOBS=${JOBS:-2}

# Debian's emscripten finds its JavaScript tools only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

for tool in emcmake emcc cmake python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "build.sh: $tool fehlt (apt-get install emscripten cmake python3)" >&2
    exit 1
  fi
done

echo "== native build (generators, headless programs): $HOST_BUILD"
cmake -S "$ROOT" -B "$HOST_BUILD" -DCMAKE_BUILD_TYPE=Release -DSIM_BUILD_TESTS=OFF \
  -DSIM_BUILD_BENCHMARKS=OFF -DSIM_WITH_WINDOW=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$HOST_BUILD" -j"$JOBS" --target fontgen strokefontgen drivergen $PROGRAMS

echo "== emscripten build: $WASM_BUILD"
emcmake cmake -S "$ROOT" -B "$WASM_BUILD" -DCMAKE_BUILD_TYPE=Release -DSIM_BUILD_TESTS=OFF \
  -DSIM_BUILD_BENCHMARKS=OFF -DSIM_WITH_WINDOW=OFF \
  -DSIM_HOST_TOOLS_DIR="$HOST_BUILD/tools" >/dev/null
# shellcheck disable=SC2086
cmake --build "$WASM_BUILD" -j"$JOBS" --target $PROGRAMS

echo "== site: $SITE"
mkdir -p "$SITE"
cp "$ROOT/web/index.html" "$ROOT/web/style.css" "$ROOT/web/sim.js" "$SITE/"
title_of() {
  case "$1" in
    oscillo) echo "Überlagerung von Schwingungen" ;;
    franckhertz) echo "Franck-Hertz-Versuch" ;;
    waves) echo "Wellen" ;;
    chargefield) echo "Feld zweier Ladungen" ;;
  esac
}
for program in $PROGRAMS; do
  for ext in js wasm data; do
    cp "$WASM_BUILD/$program/$program.$ext" "$SITE/"
  done
  sed -e "s/@PROGRAM@/$program/g" -e "s/@TITLE@/$(title_of "$program")/g" \
    "$ROOT/web/program.html" >"$SITE/$program.html"
  size=$(cat "$SITE/$program.js" "$SITE/$program.wasm" "$SITE/$program.data" | wc -c)
  echo "   $program: $size bytes (wasm + js + data)"
done
echo "== done: $SITE/index.html"

if [ "${1:-}" = "--serve" ]; then
  PORT=${PORT:-8000}
  echo "== http://localhost:$PORT/ (Ctrl-C beendet)"
  cd "$SITE" && exec python3 -m http.server "$PORT" --bind 127.0.0.1
fi
