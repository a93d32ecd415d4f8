// A WebSocket refused for want of a place, answered without building a socket
// of the library for it: the upgrade's answer, then at once a close frame with
// the code and reason, as the library would write them. In a burst of
// WebSockets beyond the cap nearly all are refused, and building each a
// library socket only to close it cost the server more than all its other
// work for them.

import { createHash } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";

/** The constant of the opening handshake (RFC 6455, 1.3). */
const HANDSHAKE_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
/** A key the library takes: 16 bytes in Base64. */
const KEY = /^[+/0-9A-Za-z]{22}==$/;
/** The first byte of a whole close frame: FIN and opcode 8. */
const CLOSE_FRAME = 0x88;

/**
 * Whether the library would take the upgrade as it is, with nothing to
 * negotiate (no subprotocol asked for): only such is refused here, and any
 * other goes through the library, which answers it as it answers every
 * upgrade.
 */
export function plainUpgrade(request: IncomingMessage): boolean {
  const headers = request.headers;
  const key = headers["sec-websocket-key"];
  const version = headers["sec-websocket-version"];
  return (
    request.method === "GET" &&
    headers.upgrade?.toLowerCase() === "websocket" &&
    typeof key === "string" &&
    KEY.test(key) &&
    (version === "13" || version === "8") &&
    headers["sec-websocket-protocol"] === undefined
  );
}

/**
 * Answers a plain upgrade and closes the WebSocket at once with `code` and
 * `reason` (at most 123 bytes, as in any control frame); a client that has not
 * closed its end within `lingerMs` is cut off.
 */
export function refuseWebSocket(
  request: IncomingMessage,
  socket: Duplex,
  code: number,
  reason: string,
  lingerMs: number,
): void {
  // As the library does: a client that has already let go gets nothing.
  if (!socket.readable || !socket.writable) return void socket.destroy();
  const accept = createHash("sha1")
    .update(request.headers["sec-websocket-key"] + HANDSHAKE_GUID)
    .digest("base64");
  const text = Buffer.from(reason);
  const frame = Buffer.alloc(4 + text.length);
  frame[0] = CLOSE_FRAME;
  frame[1] = 2 + text.length;
  frame.writeUInt16BE(code, 2);
  text.copy(frame, 4);
  socket.write(
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
      `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
  );
  socket.end(frame);
  // What the client sends back (its close frame) is read and let go, so that its end is seen.
  socket.resume();
  setTimeout(() => socket.destroy(), lingerMs).unref();
}
