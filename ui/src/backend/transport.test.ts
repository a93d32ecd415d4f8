import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocketTransport, type TransportMessage, type WebSocketLike } from "./transport";

class FakeSocket implements WebSocketLike {
  binaryType = "blob";
  onopen: WebSocketLike["onopen"] = null;
  onmessage: WebSocketLike["onmessage"] = null;
  onclose: WebSocketLike["onclose"] = null;
  onerror: WebSocketLike["onerror"] = null;
  readonly sent: unknown[] = [];
  closeCalls = 0;
  constructor(readonly url: string) {}
  send(data: string | ArrayBuffer | ArrayBufferView) {
    this.sent.push(data);
  }
  close() {
    this.closeCalls += 1;
  }
}

function connect(makeSocket: (url: string) => WebSocketLike = (url) => new FakeSocket(url)) {
  const sockets: FakeSocket[] = [];
  const events: (string | TransportMessage)[] = [];
  const transport = new WebSocketTransport("ws://127.0.0.1:1/ws?actor=user%3Alocal", (url) => {
    const socket = makeSocket(url) as FakeSocket;
    sockets.push(socket);
    return socket;
  });
  transport.connect({
    onOpen: () => events.push("open"),
    onMessage: (data) => events.push(data),
    onClose: (reason) => events.push("close: " + reason),
  });
  return { transport, socket: sockets[0], events };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("WebSocketTransport", () => {
  it("asks for binary messages as byte buffers and hands text and buffers on as they are", () => {
    const { socket, events } = connect();
    expect(socket.binaryType).toBe("arraybuffer");
    const buffer = new ArrayBuffer(4);
    socket.onopen!({});
    socket.onmessage!({ data: "{}" });
    socket.onmessage!({ data: buffer });
    expect(events).toEqual(["open", "{}", buffer]);
  });

  it("copies exactly the bytes of any other typed view", () => {
    const { socket, events } = connect();
    const backing = new Uint8Array([9, 1, 2, 3, 9]);
    socket.onmessage!({ data: backing.subarray(1, 4) });
    const got = events[0] as ArrayBuffer;
    expect(got).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(got)]).toEqual([1, 2, 3]);
  });

  it.each([
    [{ code: 1000, reason: "bye" }, "close: bye"],
    [{ code: 1006, reason: "" }, "close: closed (1006)"],
    [{}, "close: closed (?)"],
  ])("reports close %j as %s", (event, expected) => {
    const { socket, events } = connect();
    socket.onclose!(event);
    expect(events).toEqual([expected]);
  });

  it("reports only the first of error and close", () => {
    const { socket, events } = connect();
    socket.onerror!({});
    socket.onclose!({ code: 1006 });
    expect(events).toEqual(["close: socket error"]);
    expect(socket.closeCalls).toBe(1);
  });

  it("reports a socket that cannot be made as a close after the current event", () => {
    const { events } = connect(() => {
      throw new Error("The URL is invalid");
    });
    expect(events).toEqual([]);
    vi.runAllTimers();
    expect(events).toEqual(["close: The URL is invalid"]);
  });

  it("refuses to send without a socket, and forgets the socket on close", () => {
    const { transport, socket, events } = connect();
    transport.send("a");
    expect(socket.sent).toEqual(["a"]);
    transport.close();
    expect(socket.closeCalls).toBe(1);
    expect(() => transport.send("b")).toThrow("not connected");
    expect(events).toEqual([]);
  });
});
