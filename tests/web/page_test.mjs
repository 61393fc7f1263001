// The intro's page in headless Chromium, against the host program's run of the same show.
//
//   node page_test.mjs PAGE_DIR INTRO_BINARY MODE [SCREENSHOT_DIR]
//     autoplay  sound allowed without a gesture: the show starts by itself, the overlay goes;
//               frames at the credits and at the picture equal the host's; the sound is heard
//               and plays at the chip's rate; no frame is drawn ahead of its sound; Escape
//               ends it with exit code 0; a key plays it again from power-on
//     click     the start screen, a click starts it, Escape ends it; the AudioContext at the
//               device's own rate, so the worklet converts and the show still keeps time
//     whole     the whole show to its natural end: exit code 0, every sample the host makes
//               played, its end within a tick of the host's, and no underrun but those a
//               stalled page explains; prints how evenly the 60 Hz picture phase reached the
//               display (repeated and skipped retraces)
// A static server on 127.0.0.1 serves PAGE_DIR; the page may request nothing else. Rates are
// measured on the audio context's own clock, not the wall clock: a busy machine slows both.
import {execFile} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {promisify} from 'node:util';
import {extname, join} from 'node:path';
import {chromium} from 'playwright-core';

const [pageDir, introBinary, mode, screenshotDir] = process.argv.slice(2);
const CHIP_RATE_HZ = 49716;
const TICK_SECONDS = 65536 / 1193182;
const UNDERRUNS_NOTED = 32;  // the worklet notes the places of this many
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

function fail(message) {
  throw new Error(message);
}

function serve(dir) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    try {
      if (name.includes('..') || name.includes('/')) throw new Error('outside the page');
      const body = readFileSync(join(dir, name));
      response.writeHead(200, {'Content-Type': TYPES[extname(name)] || 'application/octet-stream'});
      response.end(body);
    } catch (e) {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The host program's run: the show's length, the middle of the credits' hold and the start of
// the text writer from its timeline, and PNG frames at the given show times. It runs beside
// the page: the page's requests pass through this process's route guard.
let hostRuns = 0;
async function hostRun(frameRequests) {
  const timelinePath = join(work, `timeline_${++hostRuns}.json`);
  const args = ['--headless', '--quiet', '--timeline-json', timelinePath];
  for (const [seconds, path] of frameRequests) args.push('--png-at', `${seconds.toFixed(9)}:${path}`);
  await promisify(execFile)(introBinary, args, {encoding: 'utf8'});
  const timeline = JSON.parse(readFileSync(timelinePath, 'utf8'));
  const phases = timeline.phases;
  const printed = phases.findIndex((p) => p.name === 'message printed');
  const hold = phases.slice(printed).find((p) => p.name === 'held on the tick count');
  const writer = phases.find((p) => p.name === 'text writer');
  if (printed < 0 || !hold || !writer) fail(`the host's timeline lacks the credits or the text writer`);
  return {length: timeline.show_seconds, samples: timeline.chip_samples,
          credits: (hold.start + hold.end) / 2, textWriter: writer.start, phases};
}

async function waitFor(page, predicate, arg, timeoutMs, what) {
  try {
    await page.waitForFunction(predicate, arg, {timeout: timeoutMs, polling: 20});
  } catch (e) {
    const state = await page.evaluate(() => window.introState);
    fail(`timed out waiting for ${what}; page state ${JSON.stringify(state)}`);
  }
}

const state = (page) => page.evaluate(() => window.introState);

async function expectFramesAdvance(page) {
  const before = (await state(page)).framesDrawn;
  await waitFor(page, (n) => window.introState.framesDrawn > n, before, 20000, 'frames drawn');
  console.log(`frames advance past ${before}`);
}

// What the test sees and hears of the page, installed before the page's own scripts: its
// audio context (at the device's rate in click mode, as a browser that will not open one at
// the chip's), an ear on what reaches the speakers, each frame drawn against the sound
// played, and the moments the page's thread stood still.
function watchPage({deviceRate, chipRate}) {
  const test = window.introTest = {context: null, ear: null, loudest: 0, aheadMost: 0, stalls: []};
  const Native = window.AudioContext;
  window.AudioContext = function(options) {
    const o = options || {};
    test.context = new Native(deviceRate ? {latencyHint: o.latencyHint} : o);
    return test.context;
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function(target, ...rest) {
    if (target instanceof AudioDestinationNode && !test.ear) {
      test.ear = new AnalyserNode(target.context, {fftSize: 2048});
      connect.call(this, test.ear);
    }
    return connect.call(this, target, ...rest);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    put.apply(this, args);
    // After the page has noted the frame's show time, in the same task as its choice of it.
    queueMicrotask(() => {
      const s = window.introState;
      if (s.phase === 'playing') test.aheadMost = Math.max(test.aheadMost, s.shownSeconds * chipRate - s.played);
    });
  };
  let beat = performance.now();
  let playedAtBeat = 0;
  setInterval(() => {
    const now = performance.now();
    if (now - beat > 50) test.stalls.push({ms: now - beat, playedBefore: playedAtBeat});
    beat = now;
    playedAtBeat = window.introState ? window.introState.played : 0;
    if (test.ear) {
      const data = new Float32Array(test.ear.fftSize);
      test.ear.getFloatTimeDomainData(data);
      for (const v of data) test.loudest = Math.max(test.loudest, Math.abs(v));
    }
  }, 10);
}

const watched = (page) => page.evaluate(() => {
  const t = window.introTest;
  return {loudest: t.loudest, aheadMost: t.aheadMost, stalls: t.stalls};
});

const audioClock = (page) => page.evaluate(
    () => [window.introState.played, window.introTest.context.currentTime]);

// Samples played a second of the audio context's own clock between two readings.
function expectSoundRunning(from, to, contextRate) {
  const rate = (to[0] - from[0]) / (to[1] - from[1]);
  console.log(`sound: ${rate.toFixed(0)} chip samples played a second over ${(to[1] - from[1]).toFixed(1)} s of the context's clock (at ${contextRate} Hz)`);
  if (Math.abs(rate - CHIP_RATE_HZ) > CHIP_RATE_HZ * 0.05) fail(`samples played at ${rate} a second`);
}

async function expectOverlayGone(page) {
  if (!await page.locator('#overlay').isHidden()) fail('the overlay still covers the show');
}

// Heard, and never drawn ahead of the sound: a frame is due once its sample has been played,
// by the page's clock of the sound, which runs at most 25 ms past the worklet's last report,
// and may come a quarter of a 60 Hz frame early (apps/web/show-clock.js, web_main.cpp).
const MOST_AHEAD_SAMPLES = CHIP_RATE_HZ * (0.025 + 1 / 60 / 4) + 16;
async function expectSoundAndPictureTogether(page) {
  const w = await watched(page);
  console.log(`loudest sample heard ${w.loudest.toFixed(3)}; frames drawn at most ${w.aheadMost.toFixed(0)} samples ahead of the sound`);
  if (w.loudest < 0.01) fail('the page is silent');
  if (w.aheadMost > MOST_AHEAD_SAMPLES) fail(`a frame was drawn ${w.aheadMost} samples ahead of its sound`);
}

// The canvas as it stands, with the show time of the frame on it, kept in the page.
async function capture(page, atSeconds) {
  await waitFor(page, (t) => window.introState.shownSeconds >= t, atSeconds, 60000, `show time ${atSeconds} s`);
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    (window.captures = window.captures || []).push(pixels);
    return {index: window.captures.length - 1, seconds: window.introState.shownSeconds,
            width: canvas.width, height: canvas.height};
  });
}

// Pixels of the kept capture that differ from the host's PNG, decoded by the browser.
function countDifferences(page, index, png) {
  return page.evaluate(async ([index, base64]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                          {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    const ours = window.captures[index];
    if (image.width !== ours.width || image.height !== ours.height) {
      return `size ${ours.width}x${ours.height}, host ${image.width}x${image.height}`;
    }
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const host = context.getImageData(0, 0, image.width, image.height).data;
    let differing = 0;
    for (let i = 0; i < host.length; i += 4) {
      if (host[i] !== ours.data[i] || host[i + 1] !== ours.data[i + 1] || host[i + 2] !== ours.data[i + 2]) ++differing;
    }
    return differing;
  }, [index, png.toString('base64')]);
}

// Esc held until the show ends: the writer looks for it once a glyph, not in its holds, so a
// key held down is seen whatever the moment it came.
async function expectEscapeEnds(page, showSeconds) {
  await page.keyboard.down('Escape');
  await waitFor(page, () => window.introState.phase === 'ended', null, 60000, 'the end after Escape');
  await page.keyboard.up('Escape');
  const s = await state(page);
  if (s.exitCode !== 0) fail(`exit code ${s.exitCode} after Escape`);
  const message = await page.textContent('#message');
  if (!/ended/.test(message)) fail(`the page says "${message}" after the end`);
  console.log(`Escape: ended at show time ${s.endSeconds.toFixed(3)} s with exit code 0`);
  if (s.endSeconds >= showSeconds) fail('Escape did not shorten the show');
}

async function autoplay(page, work) {
  const host = await hostRun([]);
  await waitFor(page, () => window.introState.framesDrawn > 0, null, 20000, 'the first frame');
  console.log(`load to first frame: ${(await state(page)).firstFrameMs.toFixed(0)} ms`);
  await expectOverlayGone(page);
  const soundFrom = await audioClock(page);
  await expectFramesAdvance(page);

  // The credits in their hold, and the picture with greetings typed into it.
  const wanted = [host.credits, host.textWriter + 9];
  const shots = [];
  for (const t of wanted) shots.push(await capture(page, t));
  expectSoundRunning(soundFrom, await audioClock(page), (await state(page)).contextRate);
  await expectSoundAndPictureTogether(page);
  if (screenshotDir) {
    await page.screenshot({path: join(screenshotDir, 'web_page.png')});
    console.log(`screenshot of the page: ${join(screenshotDir, 'web_page.png')}`);
  }
  await expectEscapeEnds(page, host.length);

  // The host's frames of the same moments, made while the page waits at its end.
  const pngs = shots.map((s, i) => join(work, `host_${i}.png`));
  await hostRun(shots.map((s, i) => [s.seconds - 1e-6, pngs[i]]));
  for (let i = 0; i < shots.length; ++i) {
    const differing = await countDifferences(page, shots[i].index, readFileSync(pngs[i]));
    console.log(`frame at ${shots[i].seconds.toFixed(3)} s (${shots[i].width}x${shots[i].height}): ${differing} pixels differ from the host's`);
    if (differing !== 0) fail(`the page's frame at ${shots[i].seconds} s is not the host's: ${differing}`);
  }

  await page.keyboard.press('Space');
  await waitFor(page, () => window.introState.runs === 2 && window.introState.phase === 'playing' &&
                      window.introState.shownSeconds < 1, null, 10000, 'the second showing from power-on');
  await expectOverlayGone(page);
  await expectFramesAdvance(page);
}

async function click(page) {
  const host = await hostRun([]);
  await waitFor(page, () => window.introState.phase === 'ready', null, 20000, 'the start screen');
  const message = await page.textContent('#message');
  if (message !== 'press a key or click to start') fail(`start screen says "${message}"`);
  await page.mouse.click(200, 200);
  await waitFor(page, () => window.introState.framesDrawn > 0, null, 20000, 'the first frame');
  await expectOverlayGone(page);
  const soundFrom = await audioClock(page);
  await expectFramesAdvance(page);
  // Esc is looked for after a glyph: once the text writer has begun.
  await waitFor(page, (t) => window.introState.shownSeconds > t, host.textWriter + 0.5, 60000, 'the text writer');
  const contextRate = (await state(page)).contextRate;
  if (contextRate === CHIP_RATE_HZ) fail('the context runs at the chip\'s rate: nothing converted');
  expectSoundRunning(soundFrom, await audioClock(page), contextRate);
  await expectSoundAndPictureTogether(page);
  await expectEscapeEnds(page, host.length);
}

// Each display frame's time and the retrace it shows, recorded after the page's own
// animation-frame work (emscripten's loop asks for the next frame through the global).
function recordDisplayFrames() {
  const ask = window.requestAnimationFrame.bind(window);
  const shown = window.displayFrames = [];
  window.requestAnimationFrame = (callback) => ask((time) => {
    callback(time);
    const s = window.introState;
    if (s && s.phase === 'playing') shown.push([time, s.shownFrame, s.shownSeconds]);
  });
}

// At 60 display frames a second each retrace of the 60 Hz phase should be shown once: a
// display frame that shows the retrace before it again is a repeat, one that passes over a
// retrace a skip. Frames the browser itself drew late (over 1.5 periods) are counted apart.
async function printDisplayEvenness(page, from, to) {
  const shown = (await page.evaluate(() => window.displayFrames)).filter(([, , t]) => t >= from && t <= to);
  let repeats = 0, skips = 0, late = 0;
  for (let i = 1; i < shown.length; ++i) {
    const step = shown[i][1] - shown[i - 1][1];
    if (shown[i][0] - shown[i - 1][0] > 1.5 * 1000 / 60) ++late;
    else if (step === 0) ++repeats;
    else if (step > 1) ++skips;
  }
  const n = Math.max(shown.length - 1, 1);
  const percent = (k) => (100 * k / n).toFixed(1);
  console.log(`60 Hz phase from ${from.toFixed(1)} s to ${to.toFixed(1)} s: ${n} display frames, ` +
              `${percent(repeats)}% repeat a retrace, ${percent(skips)}% skip one, ${percent(late)}% came late`);
}

// An underrun is the page's fault unless its thread stood still long enough for the sound it
// had queued to run out, as on a busy machine now and then. The worklet notes where each one
// came; a stall explains those within the lead queued when it began, if it lasted about as
// long as that lead (the count it began with may be a report late).
const LEAD_SAMPLES = 4972;
function unexplainedUnderruns(positions, stalls) {
  return positions.filter((at) => !stalls.some(
      (s) => s.playedBefore <= at && at <= s.playedBefore + LEAD_SAMPLES + CHIP_RATE_HZ / 25 &&
             s.ms >= (at - s.playedBefore) / CHIP_RATE_HZ * 1000 / 2));
}

async function whole(page) {
  const host = await hostRun([]);
  await waitFor(page, () => window.introState.phase === 'ended', null, (host.length * 3 + 60) * 1000, 'the natural end');
  const s = await state(page);
  const w = await watched(page);
  await printDisplayEvenness(page, host.textWriter, host.length - 2);
  console.log(`whole show: exit code ${s.exitCode}, ended at ${s.endSeconds.toFixed(3)} s (host ${host.length.toFixed(3)} s), ` +
              `${s.played} samples played (host ${host.samples}), ${s.underruns} underruns at ${s.underrunsAt}; ` +
              `the page stood still ${w.stalls.length} times, the longest ${Math.max(0, ...w.stalls.map((t) => t.ms)).toFixed(0)} ms`);
  if (s.exitCode !== 0) fail(`exit code ${s.exitCode}`);
  if (Math.abs(s.endSeconds - host.length) > TICK_SECONDS) fail('the end is more than a tick from the host\'s');
  if (s.played !== host.samples) fail(`${s.played} samples played where the show makes ${host.samples}`);
  const unexplained = unexplainedUnderruns(s.underrunsAt, w.stalls);
  if (unexplained.length || s.underrunsAt.length === UNDERRUNS_NOTED) {
    fail(`${s.underruns} audio underruns, at samples ${s.underrunsAt}; not explained by a stalled page: ${unexplained}`);
  }
}

const MODES = {autoplay, click, whole};
if (!MODES[mode]) fail(`unknown mode ${mode}`);

const work = mkdtempSync(join(tmpdir(), 'intro-web-'));
const server = await serve(pageDir);
const origin = `http://127.0.0.1:${server.address().port}`;
let context = null;
let code = 0;
try {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (mode !== 'click') args.push('--autoplay-policy=no-user-gesture-required');
  context = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    viewport: {width: 960, height: 720}});
  const foreign = [];
  await context.route('**/*', (route) => {
    if (route.request().url().startsWith(origin + '/')) return route.continue();
    foreign.push(route.request().url());
    return route.abort();
  });
  const page = context.pages()[0] || await context.newPage();
  await page.addInitScript(watchPage, {deviceRate: mode === 'click', chipRate: CHIP_RATE_HZ});
  if (mode === 'whole') await page.addInitScript(recordDisplayFrames);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${origin}/index.html`);
  await MODES[mode](page, work);
  if (foreign.length) fail(`the page asked for ${foreign.join(', ')}`);
  if (errors.length) fail(`errors in the page: ${errors.join('; ')}`);
  console.log(`${mode}: passed`);
} catch (e) {
  console.error(`${mode}: FAILED: ${e.message}`);
  code = 1;
} finally {
  if (context) await context.close();
  server.close();
  rmSync(work, {recursive: true, force: true});
}
process.exit(code);
