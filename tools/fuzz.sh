#!/usr/bin/env bash
# Builds one fuzz target (clang-14's libFuzzer with ASan + UBSan) into
# build-fuzz/ and runs it for SECONDS from its seed corpus:
#
#   tools/fuzz.sh scene 600        # targets: scene template script prefs services font
#
# The corpus grows in build-fuzz/corpus/NAME (seeded from assets/ and
# fuzz/seeds/); crashing inputs land in build-fuzz/findings/NAME/ and the run
# exits non-zero. Each finding becomes a case of the hostile-data table test.
# STREETHEAT_JOBS (default 4) compile jobs; extra arguments go to libFuzzer.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: tools/fuzz.sh NAME SECONDS [libFuzzer options]" >&2
  exit 2
fi
NAME="$1"
SECONDS_TO_RUN="$2"
shift 2
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${STREETHEAT_FUZZ_DIR:-$ROOT/build-fuzz}"
CXX_BIN="$(command -v clang++-14 || command -v clang++)"
C_BIN="$(command -v clang-14 || command -v clang)"

if [ -z "$CXX_BIN" ]; then
  echo "tools/fuzz.sh needs clang (Debian: apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$C_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" -DSTREETHEAT_FUZZ=ON >/dev/null
fi
cmake --build "$BUILD" -j "${STREETHEAT_JOBS:-4}" --target "fuzz_$NAME"

CORPUS="$BUILD/corpus/$NAME"
FINDINGS="$BUILD/findings/$NAME"
mkdir -p "$CORPUS" "$FINDINGS"
seed() { for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$CORPUS/"; done; return 0; }
DICT=()
case "$NAME" in
  scene) seed "$ROOT"/assets/scenes/*.json "$ROOT"/tests/engine/core/hostile/*.json; DICT=(-dict="$ROOT/fuzz/json.dict") ;;
  template) seed "$ROOT"/assets/templates/*.json; DICT=(-dict="$ROOT/fuzz/json.dict") ;;
  services) seed "$ROOT"/assets/config/*.json; DICT=(-dict="$ROOT/fuzz/json.dict") ;;
  prefs) seed "$ROOT"/fuzz/seeds/prefs/*; DICT=(-dict="$ROOT/fuzz/json.dict") ;;
  script) seed "$ROOT"/fuzz/seeds/script/* ;;
  font) seed "$ROOT"/fuzz/seeds/font/* ;;
  *) echo "unknown fuzz target '$NAME'" >&2; exit 2 ;;
esac
for f in $(find "$ROOT/tests" -name '*.script'); do [ "$NAME" = script ] && cp -n "$f" "$CORPUS/"; done

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
export STREETHEAT_AUDIO_DEVICE=null
cd "$BUILD"
# 120 s: the first input pays for synthesising the game's music and sounds
# (seconds under ASan on a busy machine); later ones take milliseconds.
exec "$BUILD/fuzz/fuzz_$NAME" -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -timeout=120 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$FINDINGS/" "${DICT[@]}" "$@" "$CORPUS"
