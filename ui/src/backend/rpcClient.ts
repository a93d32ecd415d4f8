import { isRecord } from "../base/json";
import { RPC_CODES, RpcError } from "./errors";
import type { Transport, TransportFactory, TransportMessage } from "./transport";

export type ClientStatus = "idle" | "connecting" | "open" | "reconnecting" | "closed";

export const CLIENT_STOPPED = "client stopped";
export const TIMED_OUT = "timed out";
export const CONNECTION_LOST = "connection lost: ";
export const INVALID_JSON_FRAME = "rpc: invalid JSON frame";
export const resubscribeFailed = (method: string) => "resubscribe " + method + " failed";

export const DEFAULT_REQUEST_TIMEOUT_MS = 15_000;
export const DEFAULT_RECONNECT_INITIAL_MS = 250;
export const DEFAULT_RECONNECT_MAX_MS = 5_000;

export interface RpcClientOptions {
  /** Called once per connection attempt. */
  transport: TransportFactory;
  requestTimeoutMs?: number;
  reconnectInitialMs?: number;
  reconnectMaxMs?: number;
  reconnect?: boolean;
}

interface PendingRequest {
  resolve(result: unknown): void;
  reject(error: RpcError): void;
  timer: ReturnType<typeof setTimeout>;
  method: string;
}

interface QueuedRequest {
  id: number;
  text: string;
}

interface Subscription {
  method: string;
  params: unknown;
}

type Listener<A extends unknown[]> = (...args: A) => void;

function addTo<T>(set: Set<T>, item: T): () => void {
  set.add(item);
  return () => {
    set.delete(item);
  };
}

/**
 * The page's one JSON-RPC connection to the backend. Requests made while the socket
 * is not open wait in an outbox; a lost socket is reopened with growing waits, and on
 * reopening the client re-subscribes before sending anything that waited.
 */
export class RpcClient {
  private readonly makeTransport: TransportFactory;
  private readonly requestTimeoutMs: number;
  private readonly reconnectInitialMs: number;
  private readonly reconnectMaxMs: number;
  private readonly reconnect: boolean;

  private nextId = 1;
  private readonly pending = new Map<number, PendingRequest>();
  private outbox: QueuedRequest[] = [];
  private readonly subscriptions = new Map<string, Subscription>();
  private transport: Transport | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private retryDelay: number;
  private everOpened = false;
  private stopped = false;
  private currentStatus: ClientStatus = "idle";
  private lastErrorText = "";

  private readonly methodListeners = new Map<string, Set<Listener<[unknown]>>>();
  private readonly anyListeners = new Set<Listener<[string, unknown]>>();
  private readonly binaryListeners = new Set<Listener<[ArrayBuffer]>>();
  private readonly statusListeners = new Set<Listener<[ClientStatus]>>();
  private readonly reconnectListeners = new Set<Listener<[]>>();
  private readonly openListeners = new Set<Listener<[boolean]>>();

  constructor(options: RpcClientOptions) {
    this.makeTransport = options.transport;
    this.requestTimeoutMs = options.requestTimeoutMs ?? DEFAULT_REQUEST_TIMEOUT_MS;
    this.reconnectInitialMs = options.reconnectInitialMs ?? DEFAULT_RECONNECT_INITIAL_MS;
    this.reconnectMaxMs = options.reconnectMaxMs ?? DEFAULT_RECONNECT_MAX_MS;
    this.reconnect = options.reconnect ?? true;
    this.retryDelay = this.reconnectInitialMs;
  }

  get status(): ClientStatus {
    return this.currentStatus;
  }

  /** The reason the last connection closed, empty before any close. */
  get lastError(): string {
    return this.lastErrorText;
  }

  /** Whether any connection has opened since this client was made. */
  get hasOpened(): boolean {
    return this.everOpened;
  }

  start(): void {
    this.stopped = false;
    if (this.transport || this.retryTimer !== null) return;
    this.open();
  }

  stop(): void {
    this.stopped = true;
    if (this.retryTimer !== null) {
      clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    const transport = this.transport;
    this.transport = null;
    transport?.close();
    this.failPending(CLIENT_STOPPED);
    this.outbox = [];
    this.setStatus("closed");
  }

  request<T = unknown>(method: string, params?: unknown, timeoutMs?: number): Promise<T> {
    if (this.stopped) {
      return Promise.reject(new RpcError({ code: RPC_CODES.disconnected, message: CLIENT_STOPPED }));
    }
    const id = this.nextId++;
    const message =
      params === undefined ? { jsonrpc: "2.0", id, method } : { jsonrpc: "2.0", id, method, params };
    const text = JSON.stringify(message);
    return new Promise<T>((resolve, reject) => {
      const timer = setTimeout(() => this.expire(id), timeoutMs ?? this.requestTimeoutMs);
      this.pending.set(id, { resolve: resolve as (result: unknown) => void, reject, timer, method });
      if (this.transport && this.currentStatus === "open") this.sendText(text);
      else this.outbox.push({ id, text });
    });
  }

  /** Remembers the subscription so a reconnection renews it, and sends it now. */
  subscribe<T = unknown>(key: string, method: string, params?: unknown): Promise<T> {
    this.subscriptions.set(key, { method, params });
    return this.request<T>(method, params);
  }

  /** Only forgets the key; the caller sends its own request to the server. */
  unsubscribe(key: string): void {
    this.subscriptions.delete(key);
  }

  subscriptionKeys(): string[] {
    return [...this.subscriptions.keys()];
  }

  on(method: string, listener: (params: unknown) => void): () => void {
    let set = this.methodListeners.get(method);
    if (!set) {
      set = new Set();
      this.methodListeners.set(method, set);
    }
    return addTo(set, listener);
  }

  onAnyNotification(listener: (method: string, params: unknown) => void): () => void {
    return addTo(this.anyListeners, listener);
  }

  onBinary(listener: (data: ArrayBuffer) => void): () => void {
    return addTo(this.binaryListeners, listener);
  }

  onStatus(listener: (status: ClientStatus) => void): () => void {
    return addTo(this.statusListeners, listener);
  }

  /** Called after every reconnection, once subscriptions and queued requests are sent. */
  onReconnect(listener: () => void): () => void {
    return addTo(this.reconnectListeners, listener);
  }

  /**
   * Called after every open, the first one included, with whether a connection had
   * been open before. A session whose start-up failed because the very first
   * connection never opened uses this to start again once the backend is reachable.
   */
  onOpen(listener: (reconnected: boolean) => void): () => void {
    return addTo(this.openListeners, listener);
  }

  private open(): void {
    this.setStatus(this.everOpened ? "reconnecting" : "connecting");
    const transport = this.makeTransport();
    this.transport = transport;
    transport.connect({
      onOpen: () => {
        if (this.transport === transport) this.handleOpen();
      },
      onMessage: (data) => {
        if (this.transport === transport) this.handleMessage(data);
      },
      onClose: (reason) => {
        if (this.transport === transport) this.handleClose(reason);
      },
    });
  }

  private handleOpen(): void {
    const reconnected = this.everOpened;
    this.everOpened = true;
    this.retryDelay = this.reconnectInitialMs;
    this.setStatus("open");
    const queued = this.outbox;
    this.outbox = [];
    if (reconnected) {
      for (const { method, params } of [...this.subscriptions.values()]) {
        this.request(method, params).catch(() => console.warn(resubscribeFailed(method)));
      }
    }
    for (const { text } of queued) this.sendText(text);
    if (reconnected) for (const listener of [...this.reconnectListeners]) listener();
    for (const listener of [...this.openListeners]) listener(reconnected);
  }

  private handleClose(reason: string): void {
    this.transport = null;
    this.lastErrorText = reason;
    this.failPending(CONNECTION_LOST + reason);
    if (this.stopped || !this.reconnect) {
      this.setStatus("closed");
      return;
    }
    this.setStatus("reconnecting");
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (!this.stopped) this.open();
    }, this.retryDelay);
    this.retryDelay = Math.min(this.retryDelay * 2, this.reconnectMaxMs);
  }

  private sendText(text: string): void {
    try {
      this.transport?.send(text);
    } catch {
      // A transport that refuses to send is closing; its close event, or else the
      // request's time-out, fails the request, so nothing is left hanging.
    }
  }

  /** Fails every pending request; none of them may be sent after it was reported failed. */
  private failPending(reason: string): void {
    const failed = [...this.pending.entries()];
    this.pending.clear();
    const ids = new Set(failed.map(([id]) => id));
    this.outbox = this.outbox.filter((queued) => !ids.has(queued.id));
    for (const [, request] of failed) {
      clearTimeout(request.timer);
      request.reject(new RpcError({ code: RPC_CODES.disconnected, message: request.method + ": " + reason }));
    }
  }

  private expire(id: number): void {
    const request = this.pending.get(id);
    if (!request) return;
    this.pending.delete(id);
    this.outbox = this.outbox.filter((queued) => queued.id !== id);
    request.reject(new RpcError({ code: RPC_CODES.timeout, message: request.method + ": " + TIMED_OUT }));
  }

  private handleMessage(data: TransportMessage): void {
    if (typeof data !== "string") {
      for (const listener of [...this.binaryListeners]) listener(data);
      return;
    }
    let parsed: unknown;
    try {
      parsed = JSON.parse(data);
    } catch {
      console.warn(INVALID_JSON_FRAME, data.slice(0, 200));
      return;
    }
    if (Array.isArray(parsed)) for (const message of parsed) this.handleOne(message);
    else this.handleOne(parsed);
  }

  private handleOne(message: unknown): void {
    if (!isRecord(message)) return;
    if (typeof message.method === "string" && message.id === undefined) {
      const method = message.method;
      const listeners = this.methodListeners.get(method);
      if (listeners) for (const listener of [...listeners]) listener(message.params);
      for (const listener of [...this.anyListeners]) listener(method, message.params);
      return;
    }
    if (typeof message.id !== "number") return;
    const request = this.pending.get(message.id);
    if (!request) return;
    this.pending.delete(message.id);
    clearTimeout(request.timer);
    if (message.error != null) request.reject(RpcError.fromWire(message.error));
    else request.resolve(message.result);
  }

  private setStatus(status: ClientStatus): void {
    if (status === this.currentStatus) return;
    this.currentStatus = status;
    for (const listener of [...this.statusListeners]) listener(status);
  }
}
