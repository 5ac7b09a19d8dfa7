#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each on its seed
# corpus in fuzz/corpus/. Without options each runs 5 seconds (the test
# command's short run); libFuzzer options and target names choose more:
#   tools/fuzz.sh                                  # every target, 5 s each
#   tools/fuzz.sh -runs=10000000 settings          # one target, 10 million runs
#   tools/fuzz.sh -max_total_time=3600 -jobs=2     # every target, an hour each
# New inputs go to build-fuzz/corpus/<target>; a finding is written as
# build-fuzz/findings/<target>-crash-... and the script ends with status 1.
# Without clang it says so and does nothing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

targets=()
options=()
for arg in "$@"; do
  if [[ $arg == -* ]]; then options+=("$arg"); else targets+=("$arg"); fi
done
((${#options[@]} > 0)) || options=(-max_total_time=5)
((${#targets[@]} > 0)) || targets=(conversion settings chargefield_record cp437 key_script dos_names disk_files)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ fehlt: Fuzz-Ziele übersprungen (clang++ missing: fuzz targets skipped)" >&2
  exit 0
fi

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "${launcher[@]}" -DSIM_BUILD_FUZZERS=ON -DSIM_BUILD_TESTS=OFF -DSIM_BUILD_BENCHMARKS=OFF \
  -DSIM_WITH_WINDOW=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/%/_fuzz}"

# Most targets keep their files in memory (host::MemoryFileSystem); disk_files
# writes to a private directory under TMPDIR: a memory file system where
# there is one, so that flushing to the disk costs little.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

status=0
mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target ${options[*]}"
  if ! build-fuzz/fuzz/"${target}_fuzz" "${options[@]}" \
      -artifact_prefix="$PWD/build-fuzz/findings/$target-" "$corpus" "fuzz/corpus/$target" \
      2>"build-fuzz/$target.log"; then
    echo "Fuzz-Ziel $target: Fund, siehe build-fuzz/$target.log (finding)" >&2
    tail -n 30 "build-fuzz/$target.log" >&2
    status=1
  fi
  grep -E '^Done [0-9]+ runs|^#[0-9]+.*DONE' "build-fuzz/$target.log" | tail -n 1 || true
done
exit $status
