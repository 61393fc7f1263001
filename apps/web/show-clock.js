// The show's clock at any moment of the page, in chip samples played. The worklet reports its
// playback position at every render quantum, but the reports reach the page in bursts 10-20 ms
// apart: read as it stands at each display frame, the position moves by uneven steps, and a
// 60 Hz display shows some retraces twice and passes over others. This clock runs at the
// chip's rate on the page's own time and is pulled gently towards the reports, so that it
// moves by the same amount at every display frame. It never runs backwards, never more than
// a burst ahead of the last report (the sound may have stopped), and jumps to the reports
// when they are far off (the start, a stall, a tab that was in the background).
'use strict';

class ShowClock {
  constructor(samplesPerSecond) {
    this.perMs = samplesPerSecond / 1000;
    this.mostAheadMs = 25;   // past the last report: a burst and some
    this.snapMs = 40;        // reports this far off are taken as they are
    this.pull = 1 / 32;      // of the error, at each report
    this.reset();
  }

  reset() {
    this.reported = 0;   // samples, at the last report
    this.originMs = null;  // the clock is originSamples at originMs and runs on from there
    this.originSamples = 0;
    this.last = 0;       // the last value read
  }

  // A report of the worklet: it had played `played` samples when it arrived at nowMs.
  report(played, nowMs) {
    this.reported = played;
    if (played === 0) {
      this.originMs = null;  // nothing playing yet: the clock stands at 0
      return;
    }
    const error = played - this.running(nowMs);
    if (this.originMs === null || Math.abs(error) > this.snapMs * this.perMs) {
      this.originMs = nowMs;
      this.originSamples = played;
      return;
    }
    this.originSamples += error * this.pull;
  }

  running(nowMs) {
    return this.originSamples + (nowMs - this.originMs) * this.perMs;
  }

  // The samples played by nowMs, as the display should see them.
  at(nowMs) {
    let estimate = this.originMs === null ? this.reported : this.running(nowMs);
    estimate = Math.min(estimate, this.reported + this.mostAheadMs * this.perMs);
    this.last = Math.max(this.last, estimate);
    return this.last;
  }
}

if (typeof module !== 'undefined') module.exports = ShowClock;
