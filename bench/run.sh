#!/usr/bin/env bash
# Converts generated presentations and prints, per size: wall time, peak
# memory, movie size, the floor (the work no converter can skip, measured
# in the same run on the same input), time / floor and the time per shape.
#
#   bench/run.sh [SIZE ...]
#
# A SIZE is SLIDESxSHAPES (shapes per slide) or pictures:N (N picture
# elements on N slides, half of them distinct, as PNG and JPEG files).
# Without sizes: 40x25 200x25 800x25 pictures:200.
# BENCH_BUILD (default build/) holds vaz2swf and bench/vaz_bench; BENCH_DIR
# (default a temporary folder) keeps the decks; BENCH_RUNS=N times each
# conversion N times with farm-bench and quotes the median (default: once,
# with /usr/bin/time); BENCH_ARGS adds options to the converter's command line.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD:-$here/build}"
vaz2swf="$build/app/vaz2swf"
tool="$build/bench/vaz_bench"
for f in "$vaz2swf" "$tool"; do
  [[ -x $f ]] || { echo "bench: $f is missing (build first: scripts/build.sh)" >&2; exit 2; }
done
work="${BENCH_DIR:-}"
if [[ -z $work ]]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
runs="${BENCH_RUNS:-1}"
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(40x25 200x25 800x25 pictures:200)

printf '%-14s %7s %9s %9s %8s %9s %8s %10s %s\n' size shapes "time s" "peak MB" "movie MB" "floor s" time/flr "ms/shape" result
for size in "${sizes[@]}"; do
  if [[ $size == pictures:* ]]; then
    n="${size#pictures:}"
    slides=$n; per=0; pics=$n
  else
    slides="${size%x*}"; per="${size#*x}"; pics=0
  fi
  deck="$work/$size"
  mkdir -p "$deck/out"
  python3 "$here/bench/make-deck.py" "$deck" --slides "$slides" --shapes "$per" --pictures "$pics" \
    --tool "$tool" ${BENCH_DECK_ARGS:-}
  rm -f "$deck/out/deck.swf"
  # -o=out/deck: the movie goes into out/, so the clean-up after each run
  # leaves the deck's snapshot pictures alone.
  args=(-f="$deck/deck.vaz" -o=out/deck -t=s -l=en -m=embedded_xpc ${BENCH_ARGS:-})
  status=0
  if [[ $runs -gt 1 ]] && command -v farm-bench >/dev/null; then
    report="$(farm-bench -n "$runs" --timeout 3600 -- "$vaz2swf" "${args[@]}" 2>&1)" || status=$?
    # "wall  min median max" and "peak  min median max" lines, median quoted.
    wall="$(awk '$1 ~ /^wall/ {print $3; exit}' <<<"$report")"
    peak_kb="$(awk '$1 ~ /^peak/ {v=$3; sub(/[^0-9.].*/, "", v); print v * 1024; exit}' <<<"$report")"
  else
    /usr/bin/time -f '%e %M %x' -o "$work/time" "$vaz2swf" "${args[@]}" >/dev/null 2>"$work/stderr" || true
    read -r wall peak_kb status <"$work/time"
  fi
  if [[ ! -s $deck/out/deck.swf || $status -ne 0 ]]; then
    printf '%-14s conversion failed (status %s): %s\n' "$size" "$status" "$(tail -n 1 "$work/stderr" 2>/dev/null)"
    exit 1
  fi
  movie_bytes="$(stat -c %s "$deck/out/deck.swf")"
  classic=""
  [[ " ${BENCH_ARGS:-} " == *" -p=false "* ]] && classic="--classic"
  read -r floor _ _ < <("$tool" floor "$deck/deck.vaz" "$deck/out/deck.swf" $classic)
  shapes=$((slides * per))
  awk -v s="$size" -v n="$shapes" -v t="$wall" -v m="$peak_kb" -v b="$movie_bytes" -v f="$floor" 'BEGIN {
    per = n > 0 ? sprintf("%.3f", t * 1000 / n) : "-"
    printf "%-14s %7d %9.2f %9.1f %8.2f %9.3f %8.2f %10s ok\n", s, n, t, m / 1024, b / 1048576, f, (f > 0 ? t / f : 0), per
  }'
done
