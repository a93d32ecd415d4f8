#!/usr/bin/env bash
# Benchmark of kelda-quad against the plain transcription of its hierarchy and
# solvers (quad/tests/reference.cpp), on tori of 200,000 and 1,000,000 vertices
# (not a test; scripts/test does not run it).
#   [ROUNDS=n] quad/bench/run_bench.sh [nu x nv ...]      default: 500x400 1000x1000
# For each torus, ROUNDS rounds (default 3), each one run of the transcription
# followed at once by one run of kelda-quad: each round's times, their ratio and
# kelda-quad's peak memory per vertex, then the median of the rounds' ratios; then
# the phases of both (from the bench driver, which links the same code). The
# answers of all runs must be byte for byte the same. The machine may be shared,
# and a virtual machine's host can slow its memory and cores by a third for
# minutes at a time: a round compares two runs made in the same minute, and the
# median of several rounds is what a single unlucky run cannot move. Where other
# work queues for the same core the wall times count the waits too, so the ratio
# of processor times (user and system) is given beside.
# QUAD_WIDTH=2, 4 or 8 makes the bench driver use that many vector lanes (SSE2,
# AVX2, AVX-512) instead of the widest the CPU has; the answer is the same.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
sizes=("$@")
rounds=${ROUNDS:-3}
[ ${#sizes[@]} -gt 0 ] || sizes=(500x400 1000x1000)
build="$top/build-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 3 --target kelda-quad quad_bench quad_make_torus quad_limits >/dev/null

# The yardsticks: memory rates of one core, and the sweep kernels' rates on a
# 100 x 100 torus whose levels stay in the caches, at each lane width.
echo "== what one core does"
"$build/quad/quad_limits" | sed 's/^/  /'
"$build/quad/quad_make_torus" 100 100 0.01 orientation_iterations=300 position_iterations=150 > "$work/small"
for width in 2 4 8; do
  QUAD_WIDTH=$width "$build/quad/quad_bench" < "$work/small" 2>&1 > /dev/null |
    awk -v w="$width" '/^(orientation|positions)/ { for (i = 2; i <= NF; i++) if ($i == "M")
      printf "  in cache, %d lanes: %-11s %6.1f M vertex-neighbour updates/s\n", w, $1, $(i - 1) }'
done | tee "$work/in-cache"
echo

# The per-phase limit table of one kelda-quad run: each phase's wall time and
# share of the run, and for the sweeps their rate against the in-cache rate of
# the widest kernel (the last width above; the tool takes the widest the CPU
# has); below 100 % a sweep waits on memory (or, on a shared machine, for the core).
limits() {
  awk -v cache_file="$work/in-cache" '
    BEGIN { while ((getline line < cache_file) > 0) { split(line, f, " "); in_cache[f[5]] = f[6] } }
    /^neighbour entries/ { coarse = $(NF - 1) }
    /^total/ { total = $2 }
    /^(read|hierarchy|orientation|positions|write)/ {
      name = $1; for (i = 2; i <= NF; i++) if ($i == "s") { t = $(i - 1); break }
      rate = ""; for (i = 2; i <= NF; i++) if ($i == "M") rate = $(i - 1)
      names[++n] = name; times[n] = t; rates[n] = rate }
    END {
      printf "  %-12s %8s %6s %22s %14s %9s\n", "phase", "time", "share", "M updates/s", "in cache", "of that"
      for (i = 1; i <= n; i++) {
        line = sprintf("  %-12s %6.3f s %5.0f %%", names[i], times[i], 100 * times[i] / total)
        if (rates[i] != "" && in_cache[names[i]] != "")
          line = line sprintf(" %22.1f %14.1f %7.0f %%", rates[i], in_cache[names[i]], 100 * rates[i] / in_cache[names[i]])
        print line }
      if (coarse != "") printf "  coarser levels hold %s %% of the neighbour entries a sweep visits\n", coarse }' "$1"
}

# Answers of the two tori (scale 0.01) as given by the plain transcription.
golden_500x400=eeb9ba17caaa8988d7d3a3ad84494422754081bd14c3131290767826b8f4c6be
golden_1000x1000=1d9f702fe9f71a531af74c4cda4c41bf4bb5470a65b937438ad89f7798efd22e

wall() { sed -n 's/^wall \([0-9.]*\) .*/\1/p' "$1"; }
cpu() { sed -n 's/.* user \([0-9.]*\) s system \([0-9.]*\) s .*/\1 \2/p' "$1" | awk '{ print $1 + $2 }'; }
summary=()
for size in "${sizes[@]}"; do
  nu=${size%x*}
  nv=${size#*x}
  n=$((nu * nv))
  "$build/quad/quad_make_torus" "$nu" "$nv" 0.01 > "$work/request"
  echo "== ${nu} x ${nv} torus: $n vertices, $((3 * n)) edges, one scale"
  rows=()
  for round in $(seq "$rounds"); do
    /usr/bin/time -f "wall %e s user %U s system %S s peak %M KiB" -o "$work/time-ref" \
      "$build/quad/quad_bench" --reference < "$work/request" > "$work/answer-ref" 2> "$work/phases-ref"
    /usr/bin/time -f "wall %e s user %U s system %S s peak %M KiB" -o "$work/time-tool" \
      "$build/quad/kelda-quad" < "$work/request" > "$work/answer-tool"
    cmp -s "$work/answer-ref" "$work/answer-tool" \
      || { echo "ANSWERS DIFFER between the transcription and kelda-quad"; exit 1; }
    rows+=("$(wall "$work/time-ref") $(wall "$work/time-tool") $(cpu "$work/time-ref") $(cpu "$work/time-tool") \
$(sed -n 's/.* peak \([0-9]*\) KiB/\1/p' "$work/time-tool")")
  done
  "$build/quad/quad_bench" < "$work/request" > "$work/answer-bench" 2> "$work/phases-bench"
  cmp -s "$work/answer-tool" "$work/answer-bench" \
    || { echo "ANSWERS DIFFER between kelda-quad and the bench driver"; exit 1; }
  hash=$(sha256sum < "$work/answer-tool" | cut -d' ' -f1)
  golden_name="golden_${size}"
  if [ -n "${!golden_name:-}" ] && [ "$hash" != "${!golden_name}" ]; then
    echo "answer DIFFERS from the recorded golden hash"
    exit 1
  fi
  echo "transcription phases:"; sed 's/^/  /' "$work/phases-ref"
  echo "kelda-quad phases:"; sed 's/^/  /' "$work/phases-bench"
  echo "kelda-quad limit table:"; limits "$work/phases-bench"
  echo "rounds (transcription, then kelda-quad at once):"
  printf '%s\n' "${rows[@]}" | awk -v n="$n" '{ printf "  transcription %7.2f s   kelda-quad %6.2f s   ratio %5.2fx   (processor %5.2fx)   peak %4.0f B/vertex\n", $1, $2, $1 / $2, $3 / $4, $5 * 1024 / n }'
  line=$(printf '%s\n' "${rows[@]}" | awk -v n="$n" '
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
    { k++; r[k] = $1; t[k] = $2; wr[k] = $1 / $2; pr[k] = $3 / $4; if ($5 > p) p = $5 }
    END { printf "%9d vertices   transcription %7.2f s   kelda-quad %6.2f s   ratio %5.2fx   peak %4.0f B/vertex (highest)   (processor time ratio %.2fx; medians of %d rounds)", n, median(r, k), median(t, k), median(wr, k), p * 1024 / n, median(pr, k), k }')
  echo "answers identical (sha256 $hash)"
  echo "$line"
  echo
  summary+=("$line")
done
echo "summary (medians of each size's rounds, wall time; processor time beside):"
printf '  %s\n' "${summary[@]}"
