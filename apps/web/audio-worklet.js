// Plays the OPL2's 49,716 Hz samples as they arrive and reports how many it has played: that
// count is the show's clock. Playback starts at {play}, once the show has filled its lead, and
// a quantum that then finds too few samples is an underrun. A context at another rate reads
// the samples by linear interpolation.
'use strict';

const CHIP_RATE_HZ = 49716;
const RING_SAMPLES = 1 << 17;  // 2.6 s at the chip's rate
const RING_MASK = RING_SAMPLES - 1;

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
    this.underruns = 0;
    this.underrunsAt = [];  // playback positions of the first few, for the reader
  }

  receive(message) {
    if (message.reset !== undefined) {
      this.reset(message.reset);
    } else if (message.play) {
      this.playing = true;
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

  // Fills out from the ring; true when it ran dry.
  read(out) {
    let short = false;
    for (let i = 0; i < out.length; ++i) {
      const at = Math.floor(this.position);
      if (at + 1 >= this.written) {
        out[i] = 0;
        short = true;
        continue;
      }
      const f = this.position - at;
      out[i] = this.ring[at & RING_MASK] * (1 - f) + this.ring[(at + 1) & RING_MASK] * f;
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
      if (this.underrunsAt.length < 8) this.underrunsAt.push(Math.floor(this.position));
    }
    this.port.postMessage(
        {run: this.run, played: Math.floor(this.position), underruns: this.underruns,
         underrunsAt: this.underrunsAt});
    return true;
  }
}

registerProcessor('chip-player', ChipPlayer);
