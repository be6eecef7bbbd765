#!/usr/bin/env bash
# Launch-to-first-paint time and peak memory of the real window, beside a bare Qt window, a
# bare window with a little text and a plain styled form of about forty controls, built the
# same way and measured as whole processes (/usr/bin/time -v) in the same run under one Xvfb.
#
# Like a desktop session, the run has a session bus with an unlocked keyring daemon of its own
# (in a throw-away HOME), so the window's read of the stored key costs what it costs there.
# Each program runs twice per round: once ending right after its first paint (the time), once
# ending 1 s later, idle, after any work deferred past the first frame (the idle peak memory).
#
#   bench/window_startup.sh [BUILD_DIR] [RUNS]     (defaults: build, 15)
#
# With ORVANTA_BENCH_KEPT_MODELS=N the home holds a kept OpenRouter model list of N models,
# fetched a minute before the run (fresh, so nothing is fetched), as after a refresh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-15}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orvanta_first_paint bare_window_first_paint \
  text_window_first_paint form_window_first_paint >/dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/home" "$out/run" "$out/times"
chmod 700 "$out/run"

if [ -n "${ORVANTA_BENCH_KEPT_MODELS:-}" ]; then
  mkdir -p "$out/home/.orvanta"
  awk -v n="$ORVANTA_BENCH_KEPT_MODELS" -v now="$(($(date +%s) - 60))" 'BEGIN {
    printf "{\"fetched_at\": %d, \"models\": [", now
    for (i = 0; i < n; i++)
      printf "%s{\"id\": \"maker-%d/image-model-%d\", \"name\": \"Maker %d: Image Model %d\", " \
        "\"takes_images\": %s, \"price_per_image_usd\": null}", (i ? ", " : ""), i % 40, i,
        i % 40, i, (i % 3 ? "false" : "true")
    print "]}" }' >"$out/home/.orvanta/live-models-openrouter.json"
  chmod 600 "$out/home/.orvanta/live-models-openrouter.json"
fi

export HOME="$out/home" XDG_RUNTIME_DIR="$out/run" QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION

# One display and one session for all runs; the programs alternate so that all see the same
# machine load. The first round only warms caches and creates the settings folder.
if ! xvfb-run -a -s '-screen 0 1920x1080x24' dbus-run-session -- bash -c '
  set -e
  printf %s bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # Now and then (about once in 200 starts here) Xvfb refuses a connection made right after
  # another program left. Such a start never got to run: it is started again, and only its
  # last attempt is timed. Any other failure ends the run.
  measure() {
    local times=$1 bin=$2 attempt
    for attempt in 1 2 3; do
      if /usr/bin/time -v -o "$times" "$bin" >"$6/output" 2>&1; then
        return 0
      fi
      grep -q "could not connect to display" "$6/output" || break
    done
    cat "$6/output" >&2
    return 1
  }
  bins=(real:$2 bare:$3 text:$4 form:$5)
  for i in $(seq 0 "$1"); do
    for entry in "${bins[@]}"; do
      prog=${entry%%:*} bin=${entry#*:}
      measure "$6/$prog.paint.$i" "$bin" ||
        { echo "$prog (first paint, round $i) failed" >&2; exit 1; }
      ORVANTA_BENCH_IDLE_MS=1000 measure "$6/$prog.idle.$i" "$bin" ||
        { echo "$prog (idle, round $i) failed" >&2; exit 1; }
    done
  done
  rm -f "$6"/*.0 "$6/output"' _ "$runs" "$build/bench/window/orvanta_first_paint" \
  "$build/bench/window/bare_window_first_paint" "$build/bench/window/text_window_first_paint" \
  "$build/bench/window/form_window_first_paint" "$out/times" 2>"$out/session.log"; then
  cat "$out/session.log" >&2
  echo "a measured run failed" >&2
  exit 1
fi

# Elapsed "m:ss.cc" in ms, or max RSS in KiB, one line per run of PROGRAM.PASS.
elapsed_ms() {
  cat "$out/times/$1".* | awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s * 1000 }'
}
rss_kb() { cat "$out/times/$1".* | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

declare -A paint_ms paint_kb idle_kb
for prog in real bare text form; do
  paint_ms[$prog]=$(elapsed_ms "$prog.paint" | median)
  paint_kb[$prog]=$(rss_kb "$prog.paint" | median)
  idle_kb[$prog]=$(rss_kb "$prog.idle" | median)
done

printf 'runs each: %s (medians)\n' "$runs"
printf '%-26s %12s %16s %16s\n' program "first paint" "RSS at paint" "idle peak RSS"
for prog in real bare text form; do
  case $prog in
    real) name=orvanta ;; bare) name="bare Qt window" ;; text) name="bare window with text" ;;
    form) name="styled form, 38 controls" ;;
  esac
  printf '%-26s %9.0f ms %12.1f MiB %12.1f MiB\n' "$name" "${paint_ms[$prog]}" \
    "$(awk -v k="${paint_kb[$prog]}" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="${idle_kb[$prog]}" 'BEGIN { print k / 1024 }')"
done
for base in bare text form; do
  awk -v a="${paint_ms[real]}" -v b="${paint_ms[$base]}" -v c="${idle_kb[real]}" \
    -v d="${idle_kb[$base]}" -v name="$base" \
    'BEGIN { printf "ratio orvanta / %s: first paint %.2fx, idle peak memory %.2fx\n", name, a / b, c / d }'
done
