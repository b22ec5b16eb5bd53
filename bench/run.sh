#!/usr/bin/env bash
# Converts generated presentations and prints, per size: wall and processor
# time, peak memory, movie size, the floor (the work no converter can skip,
# measured in the same run on the same input, in processor seconds),
# processor time / floor and the processor time per shape. Processor time is
# compared because on a busy machine the wall clock also counts the waits.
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

printf '%-14s %7s %7s %7s %8s %9s %8s %8s %9s %s\n' size shapes "wall s" "cpu s" "peak MB" "movie MB" "floor s" cpu/flr "ms/shape" result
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
    # "A wall s  min median max" and so on: the median is quoted.
    median() { awk -v k="$1" 'index($0, k) == 1 {print $(NF - 1); exit}' <<<"$report"; }
    wall="$(median "A wall s")"
    cpu="$(median "A cpu s")"
    peak_kb="$(awk -v m="$(median "A peak MiB")" 'BEGIN {print m * 1024}')"
    [[ -n $wall ]] || status=1
  else
    /usr/bin/time -f '%e %U %S %M %x' -o "$work/time" "$vaz2swf" "${args[@]}" >/dev/null 2>"$work/stderr" || true
    # time writes a line of its own before the figures when the command fails.
    read -r wall user sys peak_kb status < <(tail -n 1 "$work/time")
    cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')"
  fi
  if [[ ! -s $deck/out/deck.swf || $status -ne 0 ]]; then
    printf '%-14s conversion failed (status %s): %s\n' "$size" "$status" "$(tail -n 1 "$work/stderr" 2>/dev/null)"
    exit 1
  fi
  movie_bytes="$(stat -c %s "$deck/out/deck.swf")"
  classic=""
  [[ " ${BENCH_ARGS:-} " == *" -p=false "* ]] && classic="--classic"
  # The floor's least processor time over as many runs as the conversion had.
  floor=""
  for ((k = 0; k < runs; k++)); do
    read -r f _ _ < <("$tool" floor "$deck/deck.vaz" "$deck/out/deck.swf" $classic)
    floor="$(awk -v a="$floor" -v b="$f" 'BEGIN {print (a == "" || b < a) ? b : a}')"
  done
  shapes=$((slides * per))
  awk -v s="$size" -v n="$shapes" -v w="$wall" -v t="$cpu" -v m="$peak_kb" -v b="$movie_bytes" -v f="$floor" 'BEGIN {
    per = n > 0 ? sprintf("%.3f", t * 1000 / n) : "-"
    printf "%-14s %7d %7.2f %7.2f %8.1f %9.2f %8.3f %8.2f %9s ok\n", s, n, w, t, m / 1024, b / 1048576, f, (f > 0 ? t / f : 0), per
  }'
done
