// The page's clock of the sound (apps/web/show-clock.js) against a worklet whose reports come
// in bursts, as Chromium delivers them: 4 render quanta every 10.7 ms, each a little late.
//
//   node show_clock_test.mjs SHOW_CLOCK_JS
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';

const ShowClock = new Function(`${readFileSync(process.argv[2], 'utf8')}; return ShowClock;`)();

const CHIP_RATE_HZ = 49716;
const CONTEXT_RATE_HZ = 48000;
const QUANTUM = 128;
const BURST_QUANTA = 4;
const DISPLAY_MS = 1000 / 60;
const PER_MS = CHIP_RATE_HZ / 1000;

// A pseudo-random sequence in [0, 1), the same at every run.
function randoms(seed) {
  let x = seed;
  return () => ((x = (x * 1103515245 + 12345) % 2147483648) / 2147483648);
}

// Runs a clock through `seconds` of reports and display frames; `playing(ms)` says whether the
// worklet plays at that moment. Returns the clock's reading at each display frame with the
// samples truly played then.
function run({seconds, displayPhaseMs = 0, seed = 1, playing = () => true}) {
  const clock = new ShowClock(CHIP_RATE_HZ);
  const random = randoms(seed);
  const events = [];
  let frames = 0;  // context frames rendered while playing
  const burstMs = BURST_QUANTA * QUANTUM * 1000 / CONTEXT_RATE_HZ;
  const truth = [];  // [ms, samples played by then]
  for (let t = 0; t < seconds * 1000; t += burstMs) {
    for (let q = 0; q < BURST_QUANTA; ++q) {
      if (playing(t)) frames += QUANTUM;
      events.push({ms: t + 0.5 + 3 * random(), played: Math.floor(frames * CHIP_RATE_HZ / CONTEXT_RATE_HZ)});
    }
    truth.push([t + burstMs, frames * CHIP_RATE_HZ / CONTEXT_RATE_HZ]);
  }
  for (let i = 1; i < events.length; ++i) events[i].ms = Math.max(events[i].ms, events[i - 1].ms);
  const readings = [];
  let next = 0;
  for (let t = displayPhaseMs; t < seconds * 1000; t += DISPLAY_MS) {
    while (next < events.length && events[next].ms <= t) {
      clock.report(events[next].played, events[next].ms);
      ++next;
    }
    const played = truth.find(([ms]) => ms >= t);
    readings.push({ms: t, clock: clock.at(t), truth: played ? played[1] : NaN});
  }
  return readings;
}

// Past its first half second, the clock moves by a display frame's worth of samples at every
// display frame, within 1 ms: each retrace of a 60 Hz show falls on one display frame.
for (const [phase, seed] of [[0, 1], [5.3, 2], [11.1, 3], [16.0, 4]]) {
  const readings = run({seconds: 20, displayPhaseMs: phase, seed}).filter((r) => r.ms > 500);
  let uneven = 0;
  for (let i = 1; i < readings.length; ++i) {
    const stepMs = (readings[i].clock - readings[i - 1].clock) / PER_MS;
    if (Math.abs(stepMs - DISPLAY_MS) > 1) ++uneven;
  }
  assert.equal(uneven, 0, `display phase ${phase} ms: ${uneven} uneven steps of ${readings.length}`);
  const worst = Math.max(...readings.map((r) => Math.abs(r.clock - r.truth) / PER_MS));
  assert.ok(worst < 15, `display phase ${phase} ms: ${worst.toFixed(1)} ms from the sound`);
  console.log(`display phase ${phase} ms: even steps; at most ${worst.toFixed(1)} ms from the sound`);
}

// The sound stops for a second (an underrun, a pause): the clock stops within a burst of the
// last report, never runs backwards, and takes up the reports again when the sound comes back.
{
  const readings = run({seconds: 4, playing: (ms) => ms < 1500 || ms > 2500});
  for (let i = 1; i < readings.length; ++i) {
    assert.ok(readings[i].clock >= readings[i - 1].clock, `backwards at ${readings[i].ms} ms`);
  }
  const stopped = readings.filter((r) => r.ms > 1700 && r.ms < 2500);
  const ahead = Math.max(...stopped.map((r) => (r.clock - r.truth) / PER_MS));
  assert.ok(ahead < 30, `${ahead.toFixed(1)} ms ahead of a stopped sound`);
  const after = readings.filter((r) => r.ms > 3000);
  const off = Math.max(...after.map((r) => Math.abs(r.clock - r.truth) / PER_MS));
  assert.ok(off < 15, `${off.toFixed(1)} ms from the sound after it came back`);
  console.log(`stopped sound: at most ${ahead.toFixed(1)} ms ahead; after it, ${off.toFixed(1)} ms off`);
}

// Before the first sample is played the clock stands at 0.
{
  const clock = new ShowClock(CHIP_RATE_HZ);
  clock.report(0, 100);
  assert.equal(clock.at(500), 0);
}
console.log('show clock: passed');
