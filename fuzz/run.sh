#!/usr/bin/env bash
# Builds the libFuzzer targets (installing clang when it is missing) into build-fuzz/ and runs
# each for SECONDS seconds, seeded from the real-world fixtures, tests/data and the inputs of
# the fuzz regression tests. Prints per target the executions and whether it ran clean; exits
# non-zero when any target found a fault (its input is left in build-fuzz/findings/<target>/).
#   fuzz/run.sh SECONDS [TARGET...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${CINESHELF_FUZZ_BUILD_DIR:-$top/build-fuzz}
real=$top/../shared/fixtures/real
targets=(fuzz_ini fuzz_nfo fuzz_tmdb_search fuzz_tmdb_detail fuzz_info_text fuzz_split_text
         fuzz_thumbnail fuzz_release_name fuzz_film_match)
[ $# -gt 0 ] && targets=("$@")

if ! command -v clang++-14 >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null |
    grep -q "install ok installed"; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzz: clang-14 and libclang-rt-14-dev are needed: sudo apt-get install clang-14 libclang-rt-14-dev" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev >&2 ||
    exit 1
fi
# The product's own packages (Qt, pugixml, ...) come from the usual set-up.
"$top/scripts/setup-deps" || exit 1

CC=clang-14 CXX=clang++-14 cmake -S "$top/fuzz" -B "$build" -G Ninja >/dev/null || exit 1
cmake --build "$build" -j2 -- "${targets[@]}" || exit 1

# seed <target> <source>...: files and whole folders (flattened) into the target's corpus.
seed() {
  local corpus=$build/corpus/$1
  shift
  mkdir -p "$corpus"
  local source
  for source in "$@"; do
    if [ -d "$source" ]; then
      find "$source" -type f -size -1M -exec cp -f {} "$corpus/" \;
    elif [ -f "$source" ]; then
      cp -f "$source" "$corpus/"
    fi
  done
}

seed fuzz_ini "$top/fuzz/seeds/ini"
seed fuzz_nfo "$real/nfo" "$top/tests/data/nfo" "$top/fuzz/seeds/nfo"
# The NFO target reads a first byte below 0x10 as how to present the rest: one copy of each
# real document in each of those ways.
for doc in "$real"/nfo/*.nfo "$top"/tests/data/nfo/*.nfo; do
  [ -f "$doc" ] || continue
  for mode in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    { printf "\\x$(printf %02x "$mode")"; cat "$doc"; } >"$build/corpus/fuzz_nfo/mode$mode-$(basename "$doc")"
  done
done
seed fuzz_tmdb_search "$real/tmdb" "$top/fuzz/seeds/tmdb"
seed fuzz_tmdb_detail "$real/tmdb" "$top/fuzz/seeds/tmdb"
seed fuzz_info_text "$top/fuzz/seeds/info_text"
seed fuzz_split_text "$top/fuzz/seeds/split_text"
seed fuzz_thumbnail "$real/image" "$top/fuzz/seeds/thumbnail"
seed fuzz_release_name "$top/fuzz/seeds/release_name"
seed fuzz_film_match "$top/fuzz/seeds/film_match"
for target in "${targets[@]}"; do
  seed "$target" "$top/tests/data/fuzz/${target#fuzz_}"
done

declare -A dictionaries=([fuzz_nfo]=xml.dict [fuzz_tmdb_search]=json.dict
                         [fuzz_tmdb_detail]=json.dict [fuzz_ini]=ini.dict)
# Qt keeps its image plug-ins loaded for good; those are not leaks of ours.
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

failed=0
summary=()
for target in "${targets[@]}"; do
  findings=$build/findings/$target
  mkdir -p "$findings"
  log=$build/logs/$target.log
  mkdir -p "$(dirname "$log")"
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536
        -artifact_prefix="$findings/" -print_final_stats=1)
  dict=${dictionaries[$target]:-}
  [ -n "$dict" ] && args+=(-dict="$top/fuzz/$dict")
  echo "== $target: $seconds s" >&2
  (cd "$build" && "$build/bin/$target" "${args[@]}" "$build/corpus/$target") >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n1)
  # A run that stopped on a fault prints no final statistics: take its last status line.
  [ -z "$runs" ] && runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -n1)
  if [ "$rc" -eq 0 ]; then
    summary+=("$target: ${runs:-?} executions, clean")
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n1)
    summary+=("$target: ${runs:-?} executions, FAILED (exit $rc) ${artifact:+input $artifact} log $log")
  fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
