// The intro's page in headless Chromium, against the host program's run of the same show.
//
//   node page_test.mjs PAGE_DIR INTRO_BINARY MODE [SCREENSHOT_DIR]
//     autoplay  sound allowed without a gesture: the show starts by itself, the overlay goes;
//               frames at the credits and at the picture equal the host's; the sound is heard
//               and plays at the chip's rate; no frame is drawn ahead of its sound; Escape
//               ends it with exit code 0; a key plays it again from power-on
//     click     the start screen and the page's icon, a click starts it, Escape ends it; the
//               AudioContext at the device's own rate, so the worklet converts and the show
//               still keeps time
//     whole     the whole show to its natural end: exit code 0, every sample the host makes
//               played, its end within a tick of the host's, and no underrun but those a
//               stalled page explains; prints how evenly the 60 Hz picture phase reached the
//               display (repeated and skipped retraces)
//     controls  the hint that Esc ends the greetings; mute silences what the worklet gives
//               out while the show goes on, the volume sets the gain; pause stops the show's
//               clock and Space starts it again; one click on the Esc button ends the
//               greetings; at the end the DOS prompt with its cursor blinking, and "play
//               again" over it
//     keys      a lone modifier key or a browser shortcut does not start the show, F asks
//               for full screen without starting it, any other key starts it
//     touch     on a touch screen: "tap to start", a tap starts, the controls stay in view,
//               and one tap on "stop" ends the greetings
//     drop      a module dropped on the page plays in the show from power-on: its first 15 s
//               of sound are the host's `intro --module` sound; a file that is no module is
//               refused with what is wrong, and the show goes on
// A static server on 127.0.0.1 serves PAGE_DIR; the page may request nothing else. Rates are
// measured on the audio context's own clock, not the wall clock: a busy machine slows both.
import {execFile} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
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

// The page's own icon, drawn by the browser at 16x16: not blank, and from the page itself.
async function expectIcon(page) {
  const look = await page.evaluate(async () => {
    const link = document.querySelector('link[rel~="icon"]');
    if (!link) return 'no icon';
    const image = new Image();
    image.src = link.href;
    try {
      await image.decode();
    } catch (e) {
      return `the icon does not decode: ${e}`;
    }
    const canvas = new OffscreenCanvas(16, 16);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0, 16, 16);
    const data = context.getImageData(0, 0, 16, 16).data;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0) colours.add(data.slice(i, i + 3).join());
    return {scheme: new URL(link.href).protocol, colours: colours.size};
  });
  if (typeof look === 'string') fail(look);
  console.log(`the icon: a ${look.scheme} image of ${look.colours} colours`);
  if (look.scheme !== 'data:' || look.colours < 4) fail(`the icon: ${JSON.stringify(look)}`);
}

async function click(page) {
  const host = await hostRun([]);
  await waitFor(page, () => window.introState.phase === 'ready', null, 20000, 'the start screen');
  const message = await page.textContent('#message');
  if (message !== 'press a key or click to start') fail(`start screen says "${message}"`);
  await expectIcon(page);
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

// The loudest sample of what reaches the speakers, after mute and volume: the test's ear over
// its last 2,048 samples.
function outputPeak(page) {
  return page.evaluate(() => {
    const ear = window.introTest.ear;
    const samples = new Float32Array(ear.fftSize);
    ear.getFloatTimeDomainData(samples);
    return samples.reduce((peak, v) => Math.max(peak, Math.abs(v)), 0);
  });
}

// Waits until the output's peak passes the test, read every 50 ms.
async function waitForPeak(page, test, what) {
  const deadline = Date.now() + 20000;
  let peak;
  while (Date.now() < deadline) {
    peak = await outputPeak(page);
    if (test(peak)) return peak;
    await page.waitForTimeout(50);
  }
  fail(`timed out waiting for ${what}: the output's peak is ${peak}`);
}

async function expectMuteSilences(page) {
  await waitForPeak(page, (peak) => peak > 0.001, 'the music');
  await page.keyboard.press('m');
  const from = (await state(page)).played;
  await waitForPeak(page, (peak) => peak === 0, 'silence after M');
  // Silent for a while, while the show goes on.
  while ((await state(page)).played < from + CHIP_RATE_HZ / 2) {
    const peak = await outputPeak(page);
    if (peak !== 0) fail(`muted, and the output's peak is ${peak}`);
    await page.waitForTimeout(50);
  }
  if (!(await state(page)).muted || (await page.textContent('#mute')) !== 'unmute') fail('the mute button does not say so');
  await page.click('#mute');
  const peak = await waitForPeak(page, (peak) => peak > 0.001, 'the music after unmuting');
  console.log(`mute: silent over 0.5 s of the show, the music back at a peak of ${peak.toFixed(3)}`);
  await page.$eval('#volume', (slider) => {
    slider.value = '50';
    slider.dispatchEvent(new Event('input'));
  });
  const gain = await page.evaluate(() => window.introAudio.output.gain.value);
  if (Math.abs(gain - 0.25) > 1e-6) fail(`volume 50 gives a gain of ${gain}`);
}

async function expectPauseStopsTheClock(page) {
  await page.keyboard.press('Space');
  await waitFor(page, () => window.introState.paused && window.introTest.context.state === 'suspended',
                null, 10000, 'the pause');
  const clock = () => page.evaluate(() => [window.introState.played, window.introState.shownSeconds,
                                          window.introState.shownFrame]);
  // Reports of what the worklet played before the context stood may still be on their way,
  // and on a busy machine the picture may still be catching up with the sound heard: the
  // clock is read once two readings agree.
  let before = await clock();
  for (;;) {
    await page.waitForTimeout(100);
    const again = await clock();
    if (again.join() === before.join()) break;
    before = again;
  }
  await page.waitForTimeout(1000);
  const after = await clock();
  if (after.join() !== before.join()) fail(`paused, the show's clock moved: ${before} -> ${after}`);
  if (!/paused/.test(await page.textContent('#badge'))) fail('the pause is not shown');
  await page.keyboard.press('Space');
  await waitFor(page, (t) => !window.introState.paused && window.introState.shownSeconds > t, before[1] + 0.5,
                20000, 'the show going on after the pause');
  console.log(`pause: the show's clock stood at ${before[1].toFixed(3)} s for 1 s, and went on after Space`);
}

// The DOS prompt the show returned to: row 1 holds "C:\HALVOMA>" and the cursor after it,
// blinking; everything else is black.
async function expectDosPrompt(page) {
  const screens = new Set();
  const firstLook = Date.now();
  const deadline = firstLook + 10000;
  while (screens.size < 2 && Date.now() < deadline) {
    const look = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const lit = (x0, y0, x1, y1) => {
        let n = 0;
        for (let y = y0; y < y1; ++y) {
          for (let x = x0; x < x1; ++x) n += data[(y * canvas.width + x) * 4] > 0;
        }
        return n;
      };
      return {size: `${canvas.width}x${canvas.height}`, prompt: lit(0, 16, 88, 32),
              cursor: lit(88, 16, 96, 32), rest: lit(0, 0, 640, 400) - lit(0, 16, 96, 32)};
    });
    // The page draws the exit's screen at the display frame after the end.
    if (look.size !== '640x400' || look.prompt < 100 || look.rest !== 0) {
      if (Date.now() > firstLook + 5000) fail(`the screen after the show is not the DOS prompt: ${JSON.stringify(look)}`);
      await page.waitForTimeout(40);
      continue;
    }
    screens.add(look.cursor > 0);
    await page.waitForTimeout(40);
  }
  if (screens.size < 2) fail('the cursor at the prompt does not blink');
  if (await page.isHidden('#again')) fail('no "play again" over the prompt');
  console.log('the end: the DOS prompt with its cursor blinking, "play again" over it');
}

async function controls(page) {
  const host = await hostRun([]);
  await waitFor(page, (t) => window.introState.shownSeconds > t, host.textWriter + 0.5, 40000, 'the text writer');
  const hint = await page.textContent('#badge');
  if (hint !== 'Esc ends the greetings' || await page.isHidden('#badge')) fail(`the hint says "${hint}"`);
  await expectMuteSilences(page);
  await expectPauseStopsTheClock(page);
  await page.click('#escape');
  await waitFor(page, () => window.introState.phase === 'ended', null, 60000, 'the end after the Esc button');
  const s = await state(page);
  if (s.exitCode !== 0 || s.endSeconds >= host.length) fail(`the Esc button: exit code ${s.exitCode} at ${s.endSeconds} s`);
  await expectDosPrompt(page);
  await page.click('#again');
  await waitFor(page, () => window.introState.runs === 2 && window.introState.phase === 'playing', null, 10000,
                'the show again after "play again"');
}

async function keys(page) {
  await waitFor(page, () => window.introState.phase === 'ready', null, 20000, 'the start screen');
  await page.evaluate(() => {
    window.fullScreenAsked = 0;
    document.documentElement.requestFullscreen = () => (++window.fullScreenAsked, Promise.resolve());
  });
  for (const key of ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'Control+x', 'Alt+x', 'f', 'F', 'Escape']) {
    await page.keyboard.press(key);
  }
  // The keys have been taken once a later event has been.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  const s = await state(page);
  if (s.phase !== 'ready' || s.runs !== 0) fail(`modifier keys, a shortcut, F or Esc started the show: ${s.phase}`);
  if ((await page.evaluate(() => window.fullScreenAsked)) !== 2) fail('F does not ask for full screen');
  await page.keyboard.press('x');
  await waitFor(page, () => window.introState.phase === 'playing' && window.introState.framesDrawn > 0, null, 20000,
                'the show after a key');
  console.log('keys: modifiers, a shortcut, F and Esc leave the start screen; F asks for full screen; x starts');
}

async function touch(page) {
  const host = await hostRun([]);
  await waitFor(page, () => window.introState.phase === 'ready', null, 20000, 'the start screen');
  const message = await page.textContent('#message');
  if (message !== 'tap to start') fail(`the start screen says "${message}" on a touch screen`);
  await page.touchscreen.tap(300, 300);
  await waitFor(page, (t) => window.introState.shownSeconds > t, host.textWriter + 0.5, 40000, 'the text writer');
  const opacity = await page.$eval('#controls', (c) => getComputedStyle(c).opacity);
  if (Number(opacity) < 0.5) fail(`the controls are out of view on a touch screen (opacity ${opacity})`);
  const stop = await page.textContent('#escape');
  if (stop !== 'stop') fail(`the button that ends the greetings says "${stop}"`);
  const box = await page.$eval('#escape', (b) => { const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  await page.touchscreen.tap(box[0], box[1]);
  await waitFor(page, () => window.introState.phase === 'ended', null, 60000, 'the end after "stop"');
  const s = await state(page);
  if (s.exitCode !== 0 || s.endSeconds >= host.length) fail(`"stop": exit code ${s.exitCode} at ${s.endSeconds} s`);
  console.log(`touch: "tap to start", a tap started it, "stop" ended it at ${s.endSeconds.toFixed(3)} s`);
}

// FNV-1a over the bytes of the first `samples` 16-bit samples of a WAV's data: the page's
// fingerprint of its sound.
function soundPrint(wav, samples) {
  let at = 12;
  while (wav.toString('latin1', at, at + 4) !== 'data') at += 8 + wav.readUInt32LE(at + 4);
  const data = wav.subarray(at + 8, at + 8 + 2 * samples);
  let hash = 0x811C9DC5;
  for (const byte of data) hash = Math.imul(hash ^ byte, 16777619) >>> 0;
  return hash;
}

async function hostSound(work, module) {
  const wav = join(work, 'host.wav');
  const args = ['--headless', '--quiet', '--wav', wav];
  if (module) args.push('--module', module);
  await promisify(execFile)(introBinary, args);
  return readFileSync(wav);
}

function dropFile(page, name, bytes) {
  return page.evaluate(([name, base64]) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name));
    for (const type of ['dragenter', 'dragover', 'drop']) {
      window.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }
  }, [name, Buffer.from(bytes).toString('base64')]);
}

async function drop(page, work) {
  // Another tune: the show's own patterns in another order (its order list of 16 entries
  // at offset 141).
  const theme = readFileSync(new URL('../../assets/blocks/rad_module.rad', import.meta.url));
  const other = Buffer.from(theme);
  Buffer.from([5, 4, 3, 0, 1, 2, 5, 4, 3, 0, 1, 2, 3, 4, 5, 0]).copy(other, 141);
  const otherPath = join(work, 'other.rad');
  writeFileSync(otherPath, other);
  const samples = (await page.evaluate(() => 15 * 49716));
  const wanted = soundPrint(await hostSound(work, otherPath), samples);
  const own = soundPrint(await hostSound(work, null), samples);
  if (wanted === own) fail('the other tune sounds as the show\'s own: the check would prove nothing');

  await waitFor(page, () => window.introState.framesDrawn > 0, null, 20000, 'the first frame');
  const bad = Buffer.from(theme);
  bad[16] = 0x11;
  await dropFile(page, 'bad.rad', bad);
  await waitFor(page, () => window.introState.moduleError !== null, null, 10000, 'the refusal of bad.rad');
  const refusal = await page.textContent('#badge');
  if (refusal !== 'bad.rad: not a playable RAD 1.0 module: version is not 0x10 (1.0)') fail(`bad.rad: "${refusal}"`);
  if ((await state(page)).runs !== 1) fail('a refused module stopped the show');

  await dropFile(page, 'other.rad', other);
  await waitFor(page, () => window.introState.runs === 2 && window.introState.module === 'other.rad', null, 20000,
                'the show again with other.rad');
  await waitFor(page, (n) => window.introState.soundPrint.samples === n, samples, 60000, 'the first 15 s of sound');
  const print = (await state(page)).soundPrint.hash;
  if (print !== wanted) fail(`the page's sound of other.rad is not the host's (${print}, host ${wanted}, the theme ${own})`);
  if (!/other\.rad/.test(await page.textContent('#detail')) && !(await page.isHidden('#overlay'))) fail('the module is not named');
  console.log('drop: bad.rad refused with what is wrong; other.rad played from power-on, its first 15 s the host\'s');
}

const MODES = {autoplay, click, whole, controls, keys, touch, drop};
if (!MODES[mode]) fail(`unknown mode ${mode}`);

const work = mkdtempSync(join(tmpdir(), 'intro-web-'));
const server = await serve(pageDir);
const origin = `http://127.0.0.1:${server.address().port}`;
let context = null;
let code = 0;
try {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  const gesture = ['click', 'keys', 'touch'].includes(mode);
  if (!gesture) args.push('--autoplay-policy=no-user-gesture-required');
  context = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    viewport: {width: 960, height: 720}, hasTouch: mode === 'touch', isMobile: mode === 'touch'});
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
