import { errorText } from "../base/errors";
/** What a transport hands the client: JSON-RPC text, or a mesh frame as bytes. */
export type TransportMessage = string | ArrayBuffer;

export interface TransportHandlers {
  onOpen(): void;
  onMessage(data: TransportMessage): void;
  /** Called at most once per connection. */
  onClose(reason: string): void;
}

/** One connection attempt. The client makes a fresh one for every attempt. */
export interface Transport {
  connect(handlers: TransportHandlers): void;
  send(data: string | ArrayBuffer | ArrayBufferView): void;
  close(): void;
}

export type TransportFactory = () => Transport;

export const NOT_CONNECTED = "not connected";
export const SOCKET_ERROR = "socket error";

/** The part of the platform WebSocket this transport uses, so tests can stand in for it. */
export interface WebSocketLike {
  binaryType: string;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: { code?: number; reason?: string }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  send(data: string | ArrayBuffer | ArrayBufferView): void;
  close(): void;
}

export type WebSocketFactory = (url: string) => WebSocketLike;

const platformWebSocket: WebSocketFactory = (url) => new WebSocket(url) as unknown as WebSocketLike;

export function closeReason(event: { code?: number; reason?: string }): string {
  if (event.reason) return event.reason;
  return "closed (" + (typeof event.code === "number" ? event.code : "?") + ")";
}

/** Copies exactly the bytes a view covers, not the whole buffer behind it. */
function viewBytes(view: ArrayBufferView): ArrayBuffer {
  const copy = new Uint8Array(view.byteLength);
  copy.set(new Uint8Array(view.buffer, view.byteOffset, view.byteLength));
  return copy.buffer;
}

/** A transport over one WebSocket, binary messages delivered as byte buffers. */
export class WebSocketTransport implements Transport {
  private socket: WebSocketLike | null = null;

  constructor(
    private readonly url: string,
    private readonly makeSocket: WebSocketFactory = platformWebSocket,
  ) {}

  connect(handlers: TransportHandlers): void {
    let socket: WebSocketLike;
    try {
      socket = this.makeSocket(this.url);
    } catch (error) {
      // The caller is still inside connect; it must see the failure as a later event.
      const reason = errorText(error);
      setTimeout(() => handlers.onClose(reason), 0);
      return;
    }
    this.socket = socket;
    socket.binaryType = "arraybuffer";
    let closed = false;
    const finish = (reason: string) => {
      if (closed) return;
      closed = true;
      if (this.socket === socket) this.socket = null;
      handlers.onClose(reason);
    };
    socket.onopen = () => {
      if (!closed) handlers.onOpen();
    };
    socket.onmessage = (event) => {
      if (closed) return;
      const data = event.data;
      if (typeof data === "string" || data instanceof ArrayBuffer) handlers.onMessage(data);
      else if (ArrayBuffer.isView(data)) handlers.onMessage(viewBytes(data));
    };
    socket.onclose = (event) => finish(closeReason(event));
    socket.onerror = () => {
      finish(SOCKET_ERROR);
      try {
        socket.close();
      } catch {
        // Already closing; nothing more to release.
      }
    };
  }

  send(data: string | ArrayBuffer | ArrayBufferView): void {
    if (!this.socket) throw new Error(NOT_CONNECTED);
    this.socket.send(data);
  }

  close(): void {
    const socket = this.socket;
    this.socket = null;
    if (!socket) return;
    socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
    socket.close();
  }
}

/** The factory a client uses to reach a backend's WebSocket. */
export function webSocketTransport(url: string, makeSocket?: WebSocketFactory): TransportFactory {
  return () => new WebSocketTransport(url, makeSocket);
}
