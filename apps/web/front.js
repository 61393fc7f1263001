// The page around the show: start on a gesture (browsers allow sound only after one), the
// canvas, the audio worklet whose playback position paces the show, the controls (pause, mute
// and volume, Esc, full screen), a module dropped on the page, the end at the DOS prompt and
// the replay. window.introState is what the page knows, for the reader of a console and for
// tests.
'use strict';

const CHIP_RATE_HZ = 49716;
const HINT_MS = 5000;
// The run's first 15 s of sound, fingerprinted for tests that compare it with the host's.
const SOUND_PRINT_SAMPLES = 15 * CHIP_RATE_HZ;
const MODULE_MAX_BYTES = 65536;
// Keys that never start or control the show on their own.
const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Fn', 'CapsLock',
                           'NumLock', 'ScrollLock', 'Hyper', 'Super']);

const state = window.introState = {
  phase: 'loading',  // loading, ready, playing, ended, failed
  runs: 0,
  framesDrawn: 0,
  shownSeconds: -1,  // show time of the frame on the canvas
  shownFrame: -1,    // its retrace count since power-on
  shownHeight: 0,
  firstFrameMs: null,
  played: 0,         // chip samples the worklet has played in this run
  underruns: 0,
  underrunsAt: [],   // playback positions of the first few
  contextRate: null,
  exitCode: null,
  endSeconds: null,
  endFrames: null,
  endSamples: null,  // chip samples the show made from power-on to its exit
  paused: false,
  muted: false,
  volume: 80,        // 0..100
  touch: false,      // the pointer is a finger: "tap", and the controls stay in view
  module: null,      // the name of a dropped module the show plays, null for its own
  moduleError: null,
  hinted: false,     // the Esc hint was shown in this run
  soundPrint: {samples: 0, hash: 0},
};

const showClock = new ShowClock(CHIP_RATE_HZ);
let audio = null;
let player = null;
let volume = null;  // the GainNode after the worklet: mute and volume
let intro = null;
let waiting = null;  // {made, lead, resolve} while the show sleeps for the audio
let playedOut = null;  // resolves once the worklet has played the show's last sample
let startedAt = 0;
let playbackStarted = false;  // the worklet plays from the show's first wait on
let showing = null;  // the promise of the showing under way, to its last sound
let running = false;  // the program runs
let stopping = false;
let hintTimer = 0;
let pausedClock = null;  // while paused: the display's clock of the sound, standing

const $ = (id) => document.getElementById(id);

function say(message, detail, keys) {
  $('message').textContent = message;
  $('detail').textContent = detail || '';
  $('keys').textContent = keys || '';
  $('overlay').hidden = false;
}

function badge(text, ms) {
  clearTimeout(hintTimer);
  $('badge').textContent = text;
  $('badge').hidden = !text;
  if (text && ms) hintTimer = setTimeout(() => { $('badge').hidden = true; }, ms);
}

function wakeIfCaughtUp() {
  if (waiting && (stopping || waiting.made - state.played <= waiting.lead)) {
    const resolve = waiting.resolve;
    waiting = null;
    resolve();
  }
  if (playedOut && (stopping || state.played >= state.endSamples)) {
    const resolve = playedOut;
    playedOut = null;
    resolve();
  }
}

// FNV-1a over the 16-bit samples, for the fingerprint.
function printSound(samples) {
  const print = state.soundPrint;
  const count = Math.min(samples.length, SOUND_PRINT_SAMPLES - print.samples);
  let hash = print.hash;
  for (let i = 0; i < count; ++i) {
    hash = Math.imul(hash ^ (samples[i] & 0xFF), 16777619) >>> 0;
    hash = Math.imul(hash ^ ((samples[i] >> 8) & 0xFF), 16777619) >>> 0;
  }
  print.hash = hash;
  print.samples += count;
}

// What the program calls (apps/web/web_main.cpp).
const page = {
  audio(samples) {
    const copy = new Int16Array(samples);
    printSound(copy);
    player.port.postMessage({samples: copy}, [copy.buffer]);
  },
  clock(frameTime) {
    // Once all the sound is played, the display has reached the exit, whatever the smoothed
    // clock says.
    if (state.phase === 'ended') return state.endSamples;
    return pausedClock !== null ? pausedClock : showClock.at(frameTime);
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
    state.shownHeight = height;
    // The greetings are typed on the 640x480 screen: from then on Esc ends them.
    if (height === 480 && !state.hinted && state.phase === 'playing') {
      state.hinted = true;
      badge(state.touch ? '"stop" ends the greetings' : 'Esc ends the greetings', HINT_MS);
    }
  },
  ended(code, seconds, frames, samples) {
    state.exitCode = code;
    state.endSeconds = seconds;
    state.endFrames = frames;
    state.endSamples = samples;
  },
};

// ---- Sound: mute and volume ----------------------------------------------------------------

function applyVolume() {
  // Loudness follows the square of the slider, as ears hear it.
  volume.gain.value = state.muted ? 0 : (state.volume / 100) ** 2;
  $('mute').textContent = state.muted ? 'unmute' : 'mute';
  $('mute').setAttribute('aria-pressed', String(state.muted));
  $('volume').value = String(state.volume);
  try {
    localStorage.setItem('intro.sound', JSON.stringify({muted: state.muted, volume: state.volume}));
  } catch (e) {
    // A page without storage keeps the setting for the visit.
  }
}

function restoreVolume() {
  try {
    const saved = JSON.parse(localStorage.getItem('intro.sound') || 'null');
    if (saved && typeof saved.volume === 'number') {
      state.volume = Math.max(0, Math.min(100, saved.volume));
      state.muted = Boolean(saved.muted);
    }
  } catch (e) {
    // Nothing saved.
  }
}

function setMuted(muted) {
  state.muted = muted;
  applyVolume();
}

// ---- The showing ---------------------------------------------------------------------------

function setPhase(phase) {
  state.phase = phase;
  if (phase !== 'playing') holdEscape(false);
  document.body.classList.toggle('playing', phase === 'playing');
  document.body.classList.toggle('ended', phase === 'ended');
  $('pause').disabled = phase !== 'playing';
  $('escape').disabled = phase !== 'playing';
}

function startText() {
  return state.touch ? 'tap to start' : 'press a key or click to start';
}

function introduce() {
  const name = state.module ? `${state.module} in ${document.title}` : document.title;
  say(startText(), `${name} — for MS-DOS PCs, on a virtual PC in your browser`,
      state.touch ? '' : 'Space pause · M mute · F full screen · Esc ends the greetings\n' +
                         'drop a .rad module on the page to hear it in the show');
}

function play() {
  if (state.phase !== 'ready' && state.phase !== 'ended') {
    return;
  }
  setPhase('playing');
  showing = show().finally(() => {
    showing = null;
  });
}

// One showing from power-on to its exit and the last of its sound, or until it is stopped.
async function show() {
  $('overlay').hidden = true;
  $('again').hidden = true;
  badge('');
  await audio.resume();
  ++state.runs;
  state.played = 0;
  showClock.reset();
  state.underruns = 0;
  state.exitCode = null;
  state.hinted = false;
  state.soundPrint = {samples: 0, hash: 0x811C9DC5};
  player.port.postMessage({reset: state.runs});
  playbackStarted = false;
  startedAt = performance.now();
  running = true;
  const code = await intro.ccall('intro_web_run', 'number', [], [], {async: true});
  running = false;
  if (!stopping) {
    // The sound still queued is the end of the show: it is played before the page stops.
    player.port.postMessage({end: true});
    await new Promise((resolve) => {
      playedOut = resolve;
      wakeIfCaughtUp();
    });
  }
  player.port.postMessage({stop: true});
  if (stopping) {
    stopping = false;
    setPhase('ready');
    return;
  }
  setPhase('ended');
  const seconds = ((performance.now() - startedAt) / 1000).toFixed(1);
  say('The show has ended.', `exit code ${code} after ${seconds} s`);
  $('again').hidden = false;
}

// Ends the showing under way at once: the program at the machine's next wait, or the last
// of its sound.
async function stop() {
  if (!showing) {
    return;
  }
  stopping = true;
  if (running) intro._intro_web_stop();
  if (state.paused) {
    setPaused(false);
  }
  wakeIfCaughtUp();
  await showing;
}

function setPaused(paused) {
  if (state.phase !== 'playing' && paused) {
    return;
  }
  state.paused = paused;
  document.body.classList.toggle('paused', paused);
  $('pause').textContent = paused ? 'go on' : 'pause';
  // The worklet's playback position is the show's clock: with the context suspended it
  // stands, and the show waits for it.
  if (paused) {
    pausedClock = showClock.last;
    audio.suspend();
    badge(state.touch ? 'paused' : 'paused · Space to go on');
  } else {
    pausedClock = null;
    audio.resume();
    badge('');
  }
}

// The Esc button holds the key down until the show has ended: the show looks for Esc once a
// glyph and not in its holds, and one press of a button should end it whatever the moment.
// The program listens for Escape on the window, as from the keyboard.
let escapeHeld = false;

function holdEscape(held) {
  if (held === escapeHeld) return;
  escapeHeld = held;
  window.dispatchEvent(new KeyboardEvent(held ? 'keydown' : 'keyup', {key: 'Escape', code: 'Escape'}));
  $('escape').setAttribute('aria-pressed', String(held));
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  // Keyboard Lock lets Esc reach the show in full screen (holding it leaves), where the
  // browser offers it.
  document.documentElement.requestFullscreen()
      .then(() => navigator.keyboard && navigator.keyboard.lock(['Escape']))
      .catch(() => {});
}

// ---- A module dropped on the page ----------------------------------------------------------

async function playModule(file) {
  let why = '';
  if (file.size > MODULE_MAX_BYTES) {
    why = 'more than 65,536 bytes: 16-bit offsets cannot reach past';
  } else {
    const bytes = new Uint8Array(await file.arrayBuffer());
    intro.HEAPU8.set(bytes, intro._intro_web_module_buffer());
    // Called directly: ccall would wait for the showing under way, which sleeps in the program.
    why = intro.UTF8ToString(intro._intro_web_check_module(bytes.length));
  }
  if (why) {
    state.moduleError = `${file.name}: not a playable RAD 1.0 module: ${why}`;
    badge(state.moduleError, HINT_MS);
    return;
  }
  state.moduleError = null;
  state.module = file.name;
  await stop();
  if (audio.state === 'running' || state.phase === 'ended') {
    play();
  } else {
    introduce();  // sound waits for a gesture
  }
}

function hasFiles(event) {
  return event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
}

// ---- Start-up ------------------------------------------------------------------------------

function listen() {
  const onControls = (event) => event.target.closest && event.target.closest('#controls');
  window.addEventListener('keydown', (event) => {
    // A lone modifier, or a browser's own shortcut, is not for the show.
    if (MODIFIERS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === 'f' || event.key === 'F') {
      toggleFullScreen();
      return;
    }
    if (event.key === 'm' || event.key === 'M') {
      setMuted(!state.muted);
      return;
    }
    if (state.phase === 'playing') {
      if (event.key === ' ') {
        event.preventDefault();
        if (!event.repeat) setPaused(!state.paused);
      }
      return;  // Esc goes to the show
    }
    if (event.key === 'Escape' || event.repeat || onControls(event)) {
      return;  // Esc ends a show, it never starts one
    }
    event.preventDefault();
    play();
  });
  window.addEventListener('pointerdown', (event) => {
    if (!onControls(event)) play();
  });
  // Over the show the controls are there only while the pointer moves.
  let pointerTimer = 0;
  window.addEventListener('pointermove', () => {
    document.body.classList.add('pointer-moved');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => document.body.classList.remove('pointer-moved'), 2000);
  });
  $('fullscreen').addEventListener('click', toggleFullScreen);
  $('mute').addEventListener('click', () => setMuted(!state.muted));
  $('volume').addEventListener('input', () => {
    state.volume = Number($('volume').value);
    state.muted = false;
    applyVolume();
  });
  $('pause').addEventListener('click', () => setPaused(!state.paused));
  $('escape').addEventListener('click', () => holdEscape(true));
  $('again').addEventListener('click', play);
  // Buttons must not keep the keyboard's focus: Space belongs to the pause.
  for (const button of document.querySelectorAll('#controls button')) {
    button.addEventListener('mouseup', () => button.blur());
  }
  window.addEventListener('dragover', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', (event) => {
    document.body.classList.remove('dragging');
    if (!hasFiles(event)) return;
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) playModule(file);
  });
}

async function boot() {
  state.touch = window.matchMedia('(pointer: coarse)').matches;
  document.body.classList.toggle('touch', state.touch);
  if (state.touch) $('escape').textContent = 'stop';
  restoreVolume();
  try {
    try {
      audio = new AudioContext({sampleRate: CHIP_RATE_HZ, latencyHint: 'interactive'});
    } catch (e) {
      audio = new AudioContext({latencyHint: 'interactive'});
    }
    state.contextRate = audio.sampleRate;
    await audio.audioWorklet.addModule('audio-worklet.js');
    player = new AudioWorkletNode(audio, 'chip-player', {outputChannelCount: [1]});
    volume = audio.createGain();
    player.connect(volume).connect(audio.destination);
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
    setPhase('failed');
    say('The show cannot run in this browser.', String(e));
    return;
  }
  applyVolume();
  // For the reader of a console and for tests: the sound after mute and volume.
  window.introAudio = {context: audio, output: volume};
  setPhase('ready');
  listen();
  if (audio.state === 'running') {
    play();  // sound is allowed without a gesture here
  } else {
    introduce();
  }
}

document.addEventListener('DOMContentLoaded', boot);
