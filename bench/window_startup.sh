#!/usr/bin/env bash
# Launch-to-first-paint time and peak memory of the real window, beside a bare Qt window built
# the same way, measured as whole processes (/usr/bin/time -v) in the same run under one Xvfb.
#
#   bench/window_startup.sh [BUILD_DIR] [RUNS]     (defaults: build, 15)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-15}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orvanta_first_paint bare_window_first_paint >/dev/null

real_bin="$build/bench/window/orvanta_first_paint"
bare_bin="$build/bench/window/bare_window_first_paint"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# One display for all runs; the programs alternate so that both see the same machine load.
xvfb-run -a -s '-screen 0 1920x1080x24' bash -c '
  set -e
  for i in $(seq 1 "$1"); do
    for prog in real bare; do
      bin="$2"; [ "$prog" = bare ] && bin="$3"
      QT_QPA_PLATFORM=xcb /usr/bin/time -v -o "$4/$prog.$i.time" "$bin" >/dev/null 2>&1
    done
  done' _ "$runs" "$real_bin" "$bare_bin" "$out"

# Elapsed "m:ss.cc" in seconds and max RSS in KiB, one line per run.
collect() {
  for f in "$out/$1".*.time; do
    awk -F': ' '
      /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
      /Maximum resident set size/ { rss = $2 }
      END { printf "%.3f %d\n", s, rss }' "$f"
  done
}
median() { sort -n | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; print m }'; }

real_ms=$(collect real | awk '{ print $1 * 1000 }' | median)
bare_ms=$(collect bare | awk '{ print $1 * 1000 }' | median)
real_kb=$(collect real | awk '{ print $2 }' | median)
bare_kb=$(collect bare | awk '{ print $2 }' | median)

printf 'runs each: %s (medians)\n' "$runs"
printf '%-22s %10s %14s\n' program "first paint" "peak RSS"
printf '%-22s %8.0f ms %10.1f MiB\n' orvanta "$real_ms" "$(awk -v k="$real_kb" 'BEGIN { print k / 1024 }')"
printf '%-22s %8.0f ms %10.1f MiB\n' "bare Qt window" "$bare_ms" "$(awk -v k="$bare_kb" 'BEGIN { print k / 1024 }')"
awk -v a="$real_ms" -v b="$bare_ms" -v c="$real_kb" -v d="$bare_kb" \
  'BEGIN { printf "ratio orvanta / bare:  time %.2fx, memory %.2fx\n", a / b, c / d }'
