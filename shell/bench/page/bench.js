// Start-up and IPC round-trip figures, reported through the self-test report.
//
// The web view's clock ticks in whole milliseconds, well above one round trip.
// Each call therefore starts on a tick edge, and after the answer a calibrated
// spin up to the next edge measures how much of the last tick had passed.
const firstScript = Date.now();
const ipc = window.__TALVO_IPC__;
const rounds = 10000;

function toEdge() {
  const t = performance.now();
  let now;
  while ((now = performance.now()) === t);
  return now;
}

function spinsToEdge() {
  const t = performance.now();
  let spins = 0;
  while (performance.now() === t) spins++;
  return spins;
}

async function main() {
  for (let i = 0; i < 200; i++) await ipc.invoke("update_check"); // warm-up
  // Sequential calls without the spin: the throughput figure to check against.
  const started = performance.now();
  for (let i = 0; i < 2000; i++) await ipc.invoke("update_check");
  const throughputMeanMs = (performance.now() - started) / 2000;

  const calibrate = () => {
    toEdge();
    let sum = 0;
    for (let i = 0; i < 300; i++) sum += spinsToEdge();
    return sum / 300;
  };
  calibrate(); // lets the spin loop be compiled first
  let spinsPerMs = calibrate();
  const tick = (() => { const a = toEdge(); return toEdge() - a; })();

  const times = new Float64Array(rounds);
  let plain = 0;
  for (let i = 0; i < rounds; i++) {
    if (i % 1000 === 999) spinsPerMs = calibrate();
    const t0 = toEdge();
    await ipc.invoke("update_check");
    const t1 = performance.now();
    plain += t1 - t0;
    times[i] = t1 - t0 + tick * (1 - Math.min(1, spinsToEdge() / spinsPerMs));
  }
  times.sort();
  const at = (q) => times[Math.min(rounds - 1, Math.floor(q * rounds))];
  await ipc.invoke("selftest_report", {
    name: "sandbox",
    result: { firstScript, rounds, tick, medianMs: at(0.5), p99Ms: at(0.99), maxMs: times[rounds - 1],
              meanMs: times.reduce((a, b) => a + b, 0) / rounds, coarseMeanMs: plain / rounds, throughputMeanMs },
  });
}

main();
