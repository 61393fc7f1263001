// The page around the show: start on a gesture (browsers allow sound only after one), the
// canvas, the audio worklet whose playback position paces the show, the end and the replay.
// window.introState is what the page knows, for the reader of a console and for tests.
'use strict';

const CHIP_RATE_HZ = 49716;

const state = window.introState = {
  phase: 'loading',  // loading, ready, playing, ended, failed
  runs: 0,
  framesDrawn: 0,
  shownSeconds: -1,  // show time of the frame on the canvas
  shownFrame: -1,    // its retrace count since power-on
  firstFrameMs: null,
  played: 0,         // chip samples the worklet has played in this run
  underruns: 0,
  underrunsAt: [],   // playback positions of the first few
  contextRate: null,
  exitCode: null,
  endSeconds: null,
  endFrames: null,
  endSamples: null,  // chip samples the show made from power-on to its exit
};

const showClock = new ShowClock(CHIP_RATE_HZ);
let audio = null;
let player = null;
let intro = null;
let waiting = null;  // {made, lead, resolve} while the show sleeps for the audio
let playedOut = null;  // resolves once the worklet has played the show's last sample
let startedAt = 0;
let playbackStarted = false;  // the worklet plays from the show's first wait on

const $ = (id) => document.getElementById(id);

function say(message, detail) {
  $('message').textContent = message;
  $('detail').textContent = detail || '';
  $('overlay').hidden = false;
}

function wakeIfCaughtUp() {
  if (waiting && waiting.made - state.played <= waiting.lead) {
    const resolve = waiting.resolve;
    waiting = null;
    resolve();
  }
  if (playedOut && state.played >= state.endSamples) {
    const resolve = playedOut;
    playedOut = null;
    resolve();
  }
}

// What the program calls (apps/web/web_main.cpp).
const page = {
  audio(samples) {
    const copy = new Int16Array(samples);
    player.port.postMessage({samples: copy}, [copy.buffer]);
  },
  clock(frameTime) {
    return showClock.at(frameTime);
  },
  audioAhead(made, lead) {
    return made - state.played > lead;
  },
  waitForAudio(made, lead) {
    if (!playbackStarted) {
      playbackStarted = true;
      player.port.postMessage({play: true});
    }
    return new Promise((resolve) => {
      waiting = {made, lead, resolve};
      wakeIfCaughtUp();
    });
  },
  draw(rgba, width, height, seconds, frames) {
    const canvas = $('screen');
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    if (state.firstFrameMs === null) {
      state.firstFrameMs = performance.now();
    }
    ++state.framesDrawn;
    state.shownSeconds = seconds;
    state.shownFrame = frames;
  },
  ended(code, seconds, frames, samples) {
    state.exitCode = code;
    state.endSeconds = seconds;
    state.endFrames = frames;
    state.endSamples = samples;
  },
};

async function play() {
  if (state.phase !== 'ready' && state.phase !== 'ended') {
    return;
  }
  state.phase = 'playing';
  document.body.classList.add('playing');
  $('overlay').hidden = true;
  await audio.resume();
  ++state.runs;
  state.played = 0;
  showClock.reset();
  state.underruns = 0;
  state.exitCode = null;
  player.port.postMessage({reset: state.runs});
  playbackStarted = false;
  startedAt = performance.now();
  const code = await intro.ccall('intro_web_run', 'number', [], [], {async: true});
  // The sound still queued is the end of the show: it is played before the page stops.
  player.port.postMessage({end: true});
  await new Promise((resolve) => {
    playedOut = resolve;
    wakeIfCaughtUp();
  });
  player.port.postMessage({stop: true});
  state.phase = 'ended';
  document.body.classList.remove('playing');
  const seconds = ((performance.now() - startedAt) / 1000).toFixed(1);
  say('The show has ended.', `exit code ${code} after ${seconds} s — press a key or click to play it again`);
}

async function boot() {
  try {
    try {
      audio = new AudioContext({sampleRate: CHIP_RATE_HZ, latencyHint: 'interactive'});
    } catch (e) {
      audio = new AudioContext({latencyHint: 'interactive'});
    }
    state.contextRate = audio.sampleRate;
    await audio.audioWorklet.addModule('audio-worklet.js');
    player = new AudioWorkletNode(audio, 'chip-player', {outputChannelCount: [1]});
    player.connect(audio.destination);
    player.port.onmessage = (event) => {
      const report = event.data;
      if (report.run !== state.runs) {
        return;
      }
      state.played = report.played;
      showClock.report(report.played, performance.now());
      state.underruns = report.underruns;
      state.underrunsAt = report.underrunsAt;
      wakeIfCaughtUp();
    };
    intro = await createIntro({introPage: page});
  } catch (e) {
    state.phase = 'failed';
    say('The show cannot run in this browser.', String(e));
    return;
  }
  state.phase = 'ready';
  const gesture = (event) => {
    if (event.target === $('fullscreen') || event.key === 'Escape') {
      return;  // Esc ends a show, it never starts one
    }
    play();
  };
  window.addEventListener('keydown', gesture);
  window.addEventListener('pointerdown', gesture);
  // Over the show the button is there only while the pointer moves.
  let pointerTimer = 0;
  window.addEventListener('pointermove', () => {
    document.body.classList.add('pointer-moved');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove('pointer-moved'), 2000);
  });
  $('fullscreen').addEventListener('click', () => {
    // Keyboard Lock lets Esc reach the show in full screen (holding it leaves), where the
    // browser offers it.
    document.documentElement.requestFullscreen()
        .then(() => navigator.keyboard && navigator.keyboard.lock(['Escape']))
        .catch(() => {});
  });
  if (audio.state === 'running') {
    play();  // sound is allowed without a gesture here
  } else {
    say('press a key or click to start', 'Halvoma — an intro for MS-DOS PCs, on a virtual PC in your browser');
  }
}

document.addEventListener('DOMContentLoaded', boot);
