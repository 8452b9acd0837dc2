#!/usr/bin/env bash
# CPU use of the game sitting idle in a menu, in a window under Xvfb:
#   tools/idle-cpu.sh [seconds] [game options...]
#   tools/idle-cpu.sh 20 --fps 30
# Waits 5 s for the scene to settle, then reads the game's threads from /proc
# over `seconds` (default 20) and prints the share of one core each thread
# name used, the GL driver's own threads (llvmpipe-*, gallium's) apart from
# the game's. Needs xvfb-run; the game from build/ unless STREETHEAT_EXE.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${STREETHEAT_EXE:-$ROOT/build/streetheat}"
SECONDS_TO_MEASURE="${1:-20}"
shift || true
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
TICKS=$(getconf CLK_TCK)

STREETHEAT_AUDIO_DEVICE=loopback xvfb-run -a -s "-screen 0 1600x900x24" \
  "$EXE" --windowed --scene MainMenu --prefs-dir "$WORK/prefs" --seconds $((SECONDS_TO_MEASURE + 10)) \
  --trace "$WORK/trace.jsonl" "$@" \
  >"$WORK/out.txt" 2>&1 &
LAUNCHER=$!
sleep 5
PID="$(pgrep -f -- "--prefs-dir $WORK/prefs" | while read -r p; do [ "$(readlink /proc/$p/exe)" = "$(readlink -f "$EXE")" ] && echo "$p"; done | head -1)"
[ -n "$PID" ] || { echo "the game did not start:" >&2; cat "$WORK/out.txt" >&2; exit 1; }

# name -> ticks (utime + stime) of every thread of the game, one line each.
sample() {
  for stat in /proc/"$PID"/task/*/stat; do
    # comm may hold blanks: fields after the closing parenthesis.
    local line name rest
    line="$(cat "$stat" 2>/dev/null)" || continue
    name="${line#*(}"; name="${name%)*}"
    rest="${line##*) }"
    set -- $rest
    echo "${stat%/stat} $name $((${12} + ${13}))"
  done
}
sample >"$WORK/a"
T0=$(date +%s.%N)
sleep "$SECONDS_TO_MEASURE"
sample >"$WORK/b"
T1=$(date +%s.%N)
wait "$LAUNCHER" || true
LAST_FRAME="$(grep -o '"frame":[0-9]*' "$WORK/trace.jsonl" | tail -1 | cut -d: -f2)"
echo "frames: ${LAST_FRAME:-?} in $((SECONDS_TO_MEASURE + 10)) s of the run ($(awk -v f="${LAST_FRAME:-0}" -v s=$((SECONDS_TO_MEASURE + 10)) 'BEGIN { printf "%.1f", f / s }') a second)"

awk -v t0="$T0" -v t1="$T1" -v hz="$TICKS" '
  FNR == NR { a[$1] = $NF; next }
  {
    name = $2; for (i = 3; i < NF; ++i) name = name " " $i
    d = $NF - (($1 in a) ? a[$1] : 0)
    group = name ~ /^(llvmpipe|gallium|gdrv|radeon|si_|amdgpu|nouveau)/ ? "GL driver (" name ")" : name
    used[group] += d; total += d
    if (group ~ /^GL driver/) driver += d
  }
  END {
    secs = t1 - t0
    for (g in used) if (used[g] > 0) printf "  %-32s %6.1f %% of one core\n", g, 100 * used[g] / hz / secs
    printf "total %.1f %% of one core, GL driver threads %.1f %%, the game %.1f %% (over %.1f s)\n",
      100 * total / hz / secs, 100 * driver / hz / secs, 100 * (total - driver) / hz / secs, secs
  }' "$WORK/a" "$WORK/b"
