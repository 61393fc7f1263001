// Plays the OPL2's 49,716 Hz samples as they arrive and reports how many it has played: that
// count is the show's clock. Playback starts at {play}, once the show has filled its lead, and
// a quantum that then finds too few samples is an underrun; after {end}, the last sample has
// come and the samples run out without one. A context at another rate reads the samples by
// linear interpolation.
'use strict';

const CHIP_RATE_HZ = 49716;
const RING_SAMPLES = 1 << 17;  // 2.6 s at the chip's rate
const RING_MASK = RING_SAMPLES - 1;
const UNDERRUNS_NOTED = 32;  // places, each the first quantum of a run of them

class ChipPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(RING_SAMPLES);
    this.step = CHIP_RATE_HZ / sampleRate;
    this.reset(0);
    this.port.onmessage = (event) => this.receive(event.data);
  }

  reset(run) {
    this.run = run;
    this.written = 0;   // samples received
    this.position = 0;  // playback position in received samples, fractional
    this.playing = false;
    this.ending = false;  // every sample of the run has come
    this.underruns = 0;
    this.underrunsAt = [];  // the first few playback positions where it ran dry
  }

  receive(message) {
    if (message.reset !== undefined) {
      this.reset(message.reset);
    } else if (message.play) {
      this.playing = true;
    } else if (message.end) {
      this.ending = true;
    } else if (message.stop) {
      this.playing = false;
    } else if (message.samples) {
      const samples = message.samples;
      for (let i = 0; i < samples.length; ++i) {
        this.ring[(this.written + i) & RING_MASK] = samples[i] / 32768;
      }
      this.written += samples.length;
    }
  }

  // Fills out from the ring; true when it ran dry before the end.
  read(out) {
    let short = false;
    const last = this.written - 1;
    for (let i = 0; i < out.length; ++i) {
      const at = Math.floor(this.position);
      // A sample is read with the next one, which the last has only once the end has come.
      if (at > last || (at === last && !this.ending)) {
        out[i] = 0;
        short = short || !this.ending;
        continue;
      }
      const f = this.position - at;
      const next = this.ring[(at < last ? at + 1 : at) & RING_MASK];
      out[i] = this.ring[at & RING_MASK] * (1 - f) + next * f;
      this.position += this.step;
    }
    return short;
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const out = channels[0];
    const short = this.playing ? this.read(out) : (out.fill(0), false);
    for (let c = 1; c < channels.length; ++c) {
      channels[c].set(out);
    }
    if (short) {
      ++this.underruns;
      const at = Math.floor(this.position);
      if (this.underrunsAt.length < UNDERRUNS_NOTED && this.underrunsAt[this.underrunsAt.length - 1] !== at) {
        this.underrunsAt.push(at);
      }
    }
    this.port.postMessage(
        {run: this.run, played: Math.min(Math.floor(this.position), this.written),
         underruns: this.underruns,
         underrunsAt: this.underrunsAt});
    return true;
  }
}

registerProcessor('chip-player', ChipPlayer);
