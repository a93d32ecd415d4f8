#!/usr/bin/env bash
# Benchmark of kelda-quad on a large torus (not a test; scripts/test does not run it).
#   quad/bench/run_bench.sh [nu] [nv] [scales]
# Default: a 1000 x 1000 torus (1,000,000 vertices, 3,000,000 edges), one scale.
# QUAD_WIDTH=2, 4 or 8 makes the bench driver use that many vector lanes (SSE2,
# AVX2, AVX-512) instead of the widest the CPU has; the answer is the same.
# Prints per-phase wall time, peak RSS and throughput (from the bench driver,
# which links the same code), then the whole kelda-quad run measured from
# outside, and checks that both give the same answer bytes.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
nu=${1:-1000}
nv=${2:-1000}
scales=${3:-0.01}
build="$top/build-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 --target kelda-quad quad_bench quad_make_torus >/dev/null

"$build/quad/quad_make_torus" "$nu" "$nv" "$scales" > "$work/request"
echo "request: ${nu} x ${nv} torus, $((nu * nv)) vertices, scales $scales, $(stat -c %s "$work/request") bytes"
echo
echo "phases (bench driver):"
"$build/quad/quad_bench" < "$work/request" > "$work/bench-answer"
echo
echo "kelda-quad, whole run:"
/usr/bin/time -f "  wall %e s   user %U s   peak RSS %M KiB" \
  "$build/quad/kelda-quad" < "$work/request" > "$work/answer"
head -c 20 "$work/answer" | head -1
cmp -s "$work/answer" "$work/bench-answer" && echo "bench driver and kelda-quad answers identical" \
  || { echo "MISMATCH between bench driver and kelda-quad"; exit 1; }
echo "answer sha256: $(sha256sum < "$work/answer" | cut -d' ' -f1)"
# Answer of the default run (1000 x 1000 torus, scale 0.01) as given by the plain
# transcription before the solvers were optimised.
golden=1d9f702fe9f71a531af74c4cda4c41bf4bb5470a65b937438ad89f7798efd22e
if [ "$nu" = 1000 ] && [ "$nv" = 1000 ] && [ "$scales" = 0.01 ]; then
  [ "$(sha256sum < "$work/answer" | cut -d' ' -f1)" = "$golden" ] && echo "answer matches the recorded golden hash" \
    || { echo "answer DIFFERS from the recorded golden hash"; exit 1; }
fi
