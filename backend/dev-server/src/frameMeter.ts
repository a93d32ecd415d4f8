// How much of a message a WebSocket client has sent without finishing it. The
// socket library keeps every byte of an unfinished message until its last
// frame is whole, so a client that stops inside a large frame holds up to the
// largest message allowed; the meter follows the frames' headers in the bytes
// as they arrive, so that what is held this way counts against the caps.

const FIN = 0x80;
const MASKED = 0x80;
const LENGTH_16 = 126;
const LENGTH_64 = 127;
/** Opcodes from 8 on are control frames (close, ping, pong): never part of a message. */
const FIRST_CONTROL = 0x08;
const MASK_BYTES = 4;

export class FrameMeter {
  /** Bytes of the finished fragments of the message under way. */
  private fragments = 0;
  /** Bytes of the frame under way, its header included. */
  private frame = 0;
  /** The frame's header as far as it has come (at most 14 bytes). */
  private header: number[] = [];
  /** Payload bytes of the frame still to come once its header is whole; null while the header is read. */
  private payloadLeft: number | null = null;
  private control = false;
  private final = false;

  /** Bytes the client has sent of the message under way, headers included; 0 between messages. */
  get pending(): number {
    return this.fragments + this.frame;
  }

  /** Follows one chunk of what the client sent. */
  feed(chunk: Uint8Array): void {
    let at = 0;
    while (at < chunk.length) {
      if (this.payloadLeft === null) {
        this.header.push(chunk[at++]);
        this.frame++;
        this.payloadLeft = this.payloadLength();
      } else {
        const take = Math.min(this.payloadLeft, chunk.length - at);
        at += take;
        this.frame += take;
        this.payloadLeft -= take;
      }
      if (this.payloadLeft === 0) this.frameDone();
    }
  }

  /** The payload length once the header is whole, else null. */
  private payloadLength(): number | null {
    const header = this.header;
    if (header.length < 2) return null;
    const short = header[1] & 0x7f;
    const extended = short === LENGTH_16 ? 2 : short === LENGTH_64 ? 8 : 0;
    const size = 2 + extended + (header[1] & MASKED ? MASK_BYTES : 0);
    if (header.length < size) return null;
    this.final = (header[0] & FIN) !== 0;
    this.control = (header[0] & 0x0f) >= FIRST_CONTROL;
    let length = extended === 0 ? short : 0;
    // As a double: a length past 2^53 is no less refused by the socket library for it.
    for (let i = 2; i < 2 + extended; i++) length = length * 256 + header[i];
    return length;
  }

  private frameDone(): void {
    if (!this.control) this.fragments = this.final ? 0 : this.fragments + this.frame;
    this.frame = 0;
    this.header = [];
    this.payloadLeft = null;
  }
}
