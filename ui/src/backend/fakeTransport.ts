import type { Transport, TransportFactory, TransportHandlers } from "./transport";

/** A transport driven by hand, for tests of everything that sits on a client. */
export class FakeTransport implements Transport {
  handlers: TransportHandlers | null = null;
  readonly sent: (string | ArrayBuffer | ArrayBufferView)[] = [];
  closed = false;

  connect(handlers: TransportHandlers): void {
    this.handlers = handlers;
  }

  send(data: string | ArrayBuffer | ArrayBufferView): void {
    if (this.closed) throw new Error("not connected");
    this.sent.push(data);
  }

  close(): void {
    this.closed = true;
  }

  open(): void {
    this.handlers!.onOpen();
  }

  /** Delivers a JSON value (or raw text, or bytes) as one message from the server. */
  receive(message: unknown): void {
    if (typeof message === "string" || message instanceof ArrayBuffer) this.handlers!.onMessage(message);
    else this.handlers!.onMessage(JSON.stringify(message));
  }

  drop(reason: string): void {
    this.closed = true;
    this.handlers!.onClose(reason);
  }

  /** The requests sent so far, parsed. */
  requests(): { id: number; method: string; params?: unknown }[] {
    return this.sent.filter((s): s is string => typeof s === "string").map((s) => JSON.parse(s));
  }
}

/** Makes a fresh fake transport for every connection attempt and keeps them all. */
export class FakeTransports {
  readonly made: FakeTransport[] = [];
  readonly factory: TransportFactory = () => {
    const transport = new FakeTransport();
    this.made.push(transport);
    return transport;
  };

  get last(): FakeTransport {
    return this.made[this.made.length - 1];
  }
}
