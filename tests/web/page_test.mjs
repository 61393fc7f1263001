// The intro's page in headless Chromium, against the host program's run of the same show.
//
//   node page_test.mjs PAGE_DIR INTRO_BINARY MODE [SCREENSHOT_DIR]
//     autoplay  sound allowed without a gesture: the show starts by itself; frames at the
//               credits and at the picture equal the host's; sound at the chip's rate;
//               Escape ends it with exit code 0; a key plays it again from power-on
//     click     the start screen, a click starts it, Escape ends it; the AudioContext at the
//               device's own rate, so the worklet converts and the show still keeps time
//     whole     the whole show to its natural end: exit code 0, no underruns, its end
//               within a tick of the host's; prints how evenly the 60 Hz picture phase
//               reached the display (repeated and skipped retraces)
// A static server on 127.0.0.1 serves PAGE_DIR; the page may request nothing else.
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
// the text writer, and PNG frames at the given show times. It runs beside the page: the page's
// requests pass through this process's route guard.
async function hostRun(frameRequests) {
  const args = ['--headless', '--timeline'];
  for (const [seconds, path] of frameRequests) args.push('--png-at', `${seconds.toFixed(9)}:${path}`);
  const {stdout: out} = await promisify(execFile)(introBinary, args, {encoding: 'utf8'});
  const length = out.match(/show ([0-9.]+) s of machine time/);
  const hold = out.match(/message printed[^]*?\n *([0-9.]+) s +([0-9.]+) s +held on the tick count/);
  const writer = out.match(/\n *([0-9.]+) s +[0-9.]+ s +text writer/);
  if (!length || !hold || !writer) fail(`the host's timeline lacks the credits or the text writer:\n${out}`);
  return {length: Number(length[1]), credits: Number(hold[1]) + Number(hold[2]) / 2,
          textWriter: Number(writer[1])};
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
  await page.waitForTimeout(500);
  const after = (await state(page)).framesDrawn;
  if (after <= before) fail(`no frames drawn in 0.5 s (${before} -> ${after})`);
  console.log(`frames advance: ${after - before} drawn in 0.5 s`);
}

const audioClock = (page) => page.evaluate(() => [window.introState.played, performance.now()]);

// Samples played a second between two readings of the audio clock.
function expectSoundRunning(from, to, contextRate) {
  const rate = (to[0] - from[0]) / ((to[1] - from[1]) / 1000);
  console.log(`sound: ${rate.toFixed(0)} chip samples played a second over ${((to[1] - from[1]) / 1000).toFixed(1)} s (context at ${contextRate} Hz)`);
  if (Math.abs(rate - CHIP_RATE_HZ) > CHIP_RATE_HZ * 0.05) fail(`samples played at ${rate} a second`);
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

// Esc as a hand strikes it: the writer looks at the key after each glyph, not during its
// holds between pages and passes (NOT-BUGS.md), so a stroke that falls in a hold is struck
// again once the show has gone on by more than the longest hold.
async function pressEscapeUntilTheEnd(page) {
  const LONGEST_HOLD_SECONDS = 4;
  for (let stroke = 0; stroke < 5; ++stroke) {
    const from = (await state(page)).shownSeconds;
    await page.keyboard.press('Escape');
    try {
      await page.waitForFunction(
          (from) => window.introState.phase === 'ended' || window.introState.shownSeconds > from,
          from + LONGEST_HOLD_SECONDS, {timeout: 30000, polling: 20});
    } catch (e) {
      break;
    }
    if ((await state(page)).phase === 'ended') return;
  }
  await waitFor(page, () => window.introState.phase === 'ended', null, 30000, 'the end after Escape');
}

async function expectEscapeEnds(page, showSeconds) {
  await pressEscapeUntilTheEnd(page);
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
  const soundFrom = await audioClock(page);
  await expectFramesAdvance(page);

  // The credits in their hold, and the picture with greetings typed into it.
  const wanted = [host.credits, host.textWriter + 9];
  const shots = [];
  for (const t of wanted) shots.push(await capture(page, t));
  expectSoundRunning(soundFrom, await audioClock(page), (await state(page)).contextRate);
  if (screenshotDir) {
    await page.screenshot({path: join(screenshotDir, 'web_page.png')});
    console.log(`screenshot of the page: ${join(screenshotDir, 'web_page.png')}`);
  }
  const pngs = shots.map((s, i) => join(work, `host_${i}.png`));
  await hostRun(shots.map((s, i) => [s.seconds - 1e-6, pngs[i]]));
  for (let i = 0; i < shots.length; ++i) {
    const differing = await countDifferences(page, shots[i].index, readFileSync(pngs[i]));
    console.log(`frame at ${shots[i].seconds.toFixed(3)} s (${shots[i].width}x${shots[i].height}): ${differing} pixels differ from the host's`);
    if (differing !== 0) fail(`the page's frame at ${shots[i].seconds} s is not the host's: ${differing}`);
  }

  await expectEscapeEnds(page, host.length);
  await page.keyboard.press('Space');
  await waitFor(page, () => window.introState.runs === 2 && window.introState.phase === 'playing' &&
                      window.introState.shownSeconds < 1, null, 10000, 'the second showing from power-on');
  await expectFramesAdvance(page);
}

async function click(page) {
  const host = await hostRun([]);
  await waitFor(page, () => window.introState.phase === 'ready', null, 20000, 'the start screen');
  const message = await page.textContent('#message');
  if (message !== 'press a key or click to start') fail(`start screen says "${message}"`);
  await page.mouse.click(200, 200);
  await waitFor(page, () => window.introState.framesDrawn > 0, null, 20000, 'the first frame');
  const soundFrom = await audioClock(page);
  await expectFramesAdvance(page);
  // Esc is looked for after a glyph: once the text writer has begun.
  await waitFor(page, (t) => window.introState.shownSeconds > t, host.textWriter + 0.5, 30000, 'the text writer');
  const contextRate = (await state(page)).contextRate;
  if (contextRate === CHIP_RATE_HZ) fail('the context runs at the chip\'s rate: nothing converted');
  expectSoundRunning(soundFrom, await audioClock(page), contextRate);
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

async function whole(page) {
  const host = await hostRun([]);
  const showSeconds = host.length;
  const started = Date.now();
  await waitFor(page, () => window.introState.phase === 'ended', null, (showSeconds + 60) * 1000, 'the natural end');
  const s = await state(page);
  await printDisplayEvenness(page, host.textWriter, showSeconds - 2);
  const wall = (Date.now() - started) / 1000;
  console.log(`whole show: exit code ${s.exitCode}, ended at ${s.endSeconds.toFixed(3)} s (host ${showSeconds.toFixed(3)} s), ` +
              `${wall.toFixed(1)} s of wall time, ${s.underruns} underruns, ${s.played} samples played`);
  if (s.exitCode !== 0) fail(`exit code ${s.exitCode}`);
  if (s.underruns !== 0) fail(`${s.underruns} audio underruns, at samples ${s.underrunsAt}`);
  if (Math.abs(s.endSeconds - showSeconds) > TICK_SECONDS) fail('the end is more than a tick from the host\'s');
  if (Math.abs(s.played / CHIP_RATE_HZ - s.endSeconds) > 0.25) fail('the show ran off the audio clock');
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
  if (mode === 'click') {
    // As a browser that will not open a context at 49,716 Hz: the device's rate instead.
    await page.addInitScript(() => {
      const Native = window.AudioContext;
      window.AudioContext = function(options) {
        return new Native({latencyHint: options && options.latencyHint});
      };
    });
  }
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
