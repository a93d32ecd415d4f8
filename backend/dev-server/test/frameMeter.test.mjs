// The meter of unfinished WebSocket messages, against the frames it was fed:
// random messages in fragments with control frames between them, in every
// header form, masked or not, split into chunks at random points.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { loadSource } from "../testkit/source.mjs";

const { FrameMeter } = await loadSource("frameMeter");

// A fixed seed: a failure names the case that shows it.
let seed = 20261215;
const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
const below = (n) => Math.floor(random() * n);

/** A frame's bytes; its payload length picks the header form (7, 16 or 64 bits). */
function frame(opcode, final, length, masked) {
  const extended = length < 126 ? 0 : length < 65536 ? 2 : 8;
  const header = Buffer.alloc(2 + extended + (masked ? 4 : 0));
  header[0] = (final ? 0x80 : 0) | opcode;
  header[1] = (masked ? 0x80 : 0) | (extended === 0 ? length : extended === 2 ? 126 : 127);
  if (extended === 2) header.writeUInt16BE(length, 2);
  if (extended === 8) header.writeBigUInt64BE(BigInt(length), 2);
  return Buffer.concat([header, Buffer.alloc(length, 0x61)]);
}

/** Messages of one to three fragments with pings and pongs among them: the bytes and each frame's place. */
function stream(messages) {
  const frames = [];
  const parts = [];
  let at = 0;
  const add = (bytes, control, message) => {
    frames.push({ start: at, end: at + bytes.length, control, message });
    parts.push(bytes);
    at += bytes.length;
  };
  for (let m = 0; m < messages; m++) {
    const fragments = 1 + below(3);
    for (let f = 0; f < fragments; f++) {
      const length = [0, 1 + below(125), 126 + below(2000), 65536 + below(70000)][below(4)];
      add(frame(f === 0 ? 1 : 0, f === fragments - 1, length, random() < 0.8), false, m);
      if (random() < 0.3) add(frame(9 + below(2), true, below(126), random() < 0.8), true, m);
    }
  }
  return { bytes: Buffer.concat(parts), frames };
}

/** Bytes of the unfinished message, and of a control frame under way, once `p` bytes arrived. */
function reference(frames, p) {
  let pending = 0;
  for (const f of frames) {
    if (f.start >= p) break;
    const last = f.control ? f : frames.findLast((g) => !g.control && g.message === f.message);
    if (p < last.end) pending += Math.min(p, f.end) - f.start;
  }
  return pending;
}

describe("frame meter", () => {
  it("counts the bytes of the message under way, headers included, and nothing between messages", () => {
    for (let round = 0; round < 60; round++) {
      const { bytes, frames } = stream(1 + below(6));
      const meter = new FrameMeter();
      for (let p = 0; p < bytes.length;) {
        const next = Math.min(bytes.length, p + 1 + below(random() < 0.5 ? 16 : 70000));
        meter.feed(bytes.subarray(p, next));
        p = next;
        assert.equal(meter.pending, reference(frames, p), `round ${round}, after ${p} bytes`);
      }
      assert.equal(meter.pending, 0, `round ${round}: every message finished`);
    }
  });

  it("counts a frame that announces 16 MiB from its first bytes on", () => {
    const meter = new FrameMeter();
    const whole = frame(1, true, 16 * 1024 * 1024, true);
    meter.feed(whole.subarray(0, 1));
    meter.feed(whole.subarray(1, 9));
    assert.equal(meter.pending, 9);
    meter.feed(whole.subarray(9, whole.length - 1));
    assert.equal(meter.pending, whole.length - 1);
    meter.feed(whole.subarray(whole.length - 1));
    assert.equal(meter.pending, 0);
  });
});
