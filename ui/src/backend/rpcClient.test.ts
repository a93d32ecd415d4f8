import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RPC_CODES, RpcError } from "./errors";
import { FakeTransports } from "./fakeTransport";
import { INVALID_JSON_FRAME, RpcClient, type ClientStatus } from "./rpcClient";

let transports: FakeTransports;

function makeClient(options: { reconnect?: boolean } = {}) {
  transports = new FakeTransports();
  return new RpcClient({ transport: transports.factory, ...options });
}

function openClient(options: { reconnect?: boolean } = {}) {
  const client = makeClient(options);
  client.start();
  transports.last.open();
  return client;
}

/** Settles a promise into a plain record so tests can compare outcomes. */
async function outcome(promise: Promise<unknown>) {
  try {
    return { result: await promise };
  } catch (error) {
    const e = error as RpcError;
    return { name: e.name, code: e.code, message: e.message };
  }
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("failures", () => {
  const lost = RPC_CODES.disconnected;
  const cases: {
    name: string;
    act: (client: RpcClient) => Promise<unknown>;
    code: number;
    message: string;
  }[] = [
    {
      name: "request while stopped",
      act: (client) => {
        client.stop();
        return client.request("doc.get", { doc_id: "d" });
      },
      code: lost,
      message: "client stopped",
    },
    {
      name: "no answer in time",
      act: (client) => {
        const p = client.request("doc.get", { doc_id: "d" });
        vi.advanceTimersByTime(15_000);
        return p;
      },
      code: RPC_CODES.timeout,
      message: "doc.get: timed out",
    },
    {
      name: "connection lost with the request in flight",
      act: (client) => {
        const p = client.request("doc.get", { doc_id: "d" });
        transports.last.drop("socket error");
        return p;
      },
      code: lost,
      message: "doc.get: connection lost: socket error",
    },
    {
      name: "stop with the request in flight",
      act: (client) => {
        const p = client.request("doc.get", { doc_id: "d" });
        client.stop();
        return p;
      },
      code: lost,
      message: "doc.get: client stopped",
    },
  ];

  it.each(cases)("$name", async ({ act, code, message }) => {
    const client = openClient();
    expect(await outcome(act(client))).toEqual({ name: "RpcError", code, message });
  });

  it("ignores an answer that comes after the time-out", async () => {
    const client = openClient();
    const p = client.request("doc.get", undefined, 100);
    vi.advanceTimersByTime(100);
    transports.last.receive({ jsonrpc: "2.0", id: 1, result: "late" });
    expect(await outcome(p)).toMatchObject({ code: RPC_CODES.timeout, message: "doc.get: timed out" });
  });

  it("passes a server's error on with its code, message and data", async () => {
    const client = openClient();
    const p = client.request("op.apply", {});
    const data = { errors: [{ code: "bad", message: "no such feature" }] };
    transports.last.receive({ jsonrpc: "2.0", id: 1, error: { code: -32010, message: "rejected", data } });
    const error = await p.then(
      () => null,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(RpcError);
    expect(error).toMatchObject({ code: -32010, message: "rejected", data });
    expect((error as RpcError).errors).toEqual(data.errors);
  });

  it("logs invalid JSON text and keeps the connection", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const client = openClient();
    const junk = "{" + "x".repeat(300);
    transports.last.receive(junk);
    expect(warn).toHaveBeenCalledWith(INVALID_JSON_FRAME, junk.slice(0, 200));
    expect(client.status).toBe("open");
    const p = client.request("doc.list");
    transports.last.receive({ jsonrpc: "2.0", id: 1, result: [] });
    expect(await p).toEqual([]);
  });
});

describe("requests", () => {
  it("serializes a request, leaving params out when none are given", () => {
    const client = openClient();
    void client.request("doc.list");
    void client.request("doc.get", { doc_id: "d" });
    expect(transports.last.sent).toEqual([
      '{"jsonrpc":"2.0","id":1,"method":"doc.list"}',
      '{"jsonrpc":"2.0","id":2,"method":"doc.get","params":{"doc_id":"d"}}',
    ]);
  });

  it("sends a request made before the first open when the socket opens", async () => {
    const client = makeClient();
    const p = client.request("session.hello", {});
    client.start();
    expect(transports.last.sent).toEqual([]);
    transports.last.open();
    expect(transports.last.requests().map((r) => r.method)).toEqual(["session.hello"]);
    transports.last.receive({ jsonrpc: "2.0", id: 1, result: { server_version: "1" } });
    expect(await p).toEqual({ server_version: "1" });
  });

  it("never sends a request whose time-out expired before the open", async () => {
    const client = makeClient();
    client.start();
    const expired = client.request("doc.list", undefined, 50);
    const kept = client.request("doc.get", { doc_id: "d" });
    vi.advanceTimersByTime(50);
    expect(await outcome(expired)).toMatchObject({ code: RPC_CODES.timeout });
    transports.last.open();
    expect(transports.last.requests().map((r) => r.method)).toEqual(["doc.get"]);
    void kept;
  });

  it("fails requests queued while reconnecting when that attempt closes, and never sends them", async () => {
    const client = openClient();
    transports.last.drop("server went away");
    vi.advanceTimersByTime(250);
    const queued = client.request("doc.get", { doc_id: "d" });
    transports.last.drop("refused");
    expect(await outcome(queued)).toMatchObject({ message: "doc.get: connection lost: refused" });
    vi.advanceTimersByTime(500);
    transports.last.open();
    expect(transports.last.sent).toEqual([]);
    expect(client.lastError).toBe("refused");
  });

  it("ignores a response whose id is a text", async () => {
    const client = openClient();
    const p = client.request("doc.list", undefined, 100);
    transports.last.receive({ jsonrpc: "2.0", id: "1", result: "wrong" });
    vi.advanceTimersByTime(100);
    expect(await outcome(p)).toMatchObject({ code: RPC_CODES.timeout });
  });

  it("keeps counting ids across reconnections", () => {
    const client = openClient();
    void client.request("a").catch(() => {});
    transports.last.drop("x");
    vi.advanceTimersByTime(250);
    transports.last.open();
    void client.request("b");
    expect(transports.last.requests()).toMatchObject([{ id: 2, method: "b" }]);
  });
});

describe("messages", () => {
  it("handles a batch in array order", async () => {
    // Stopping inside the notification listener fails whatever is still pending,
    // which shows whether the response before it was already handled.
    const client = openClient();
    const answered = client.request("a");
    const unanswered = client.request("b");
    client.on("doc.changed", () => client.stop());
    transports.last.receive([
      { jsonrpc: "2.0", id: 1, result: "one" },
      { jsonrpc: "2.0", method: "doc.changed", params: {} },
      { jsonrpc: "2.0", id: 2, result: "two" },
    ]);
    expect(await outcome(answered)).toEqual({ result: "one" });
    expect(await outcome(unanswered)).toMatchObject({ message: "b: client stopped" });
  });

  it("gives notifications to the method's listeners, then to any-notification listeners", () => {
    const client = openClient();
    const seen: string[] = [];
    client.on("doc.changed", (params) => seen.push("method " + JSON.stringify(params)));
    client.onAnyNotification((method, params) => seen.push("any " + method + " " + JSON.stringify(params)));
    const off = client.on("recompute.done", () => seen.push("removed listener"));
    off();
    transports.last.receive([
      { jsonrpc: "2.0", method: "doc.changed", params: { revision: 3 } },
      { jsonrpc: "2.0", method: "recompute.done", params: {} },
    ]);
    expect(seen).toEqual([
      'method {"revision":3}',
      'any doc.changed {"revision":3}',
      "any recompute.done {}",
    ]);
  });

  it("hands byte buffers to the binary listeners in the order they were added", () => {
    const client = openClient();
    const seen: string[] = [];
    client.onBinary((data) => seen.push("first " + data.byteLength));
    client.onBinary((data) => seen.push("second " + data.byteLength));
    transports.last.receive(new ArrayBuffer(8));
    expect(seen).toEqual(["first 8", "second 8"]);
  });
});

describe("connection", () => {
  it("waits 250, 500, 1000 ... 5000 ms between failed attempts, and 250 again after an open", () => {
    const client = makeClient();
    client.start();
    const waits: number[] = [];
    const measure = () => {
      const before = transports.made.length;
      transports.last.drop("refused");
      let waited = 0;
      while (transports.made.length === before) {
        vi.advanceTimersByTime(1);
        waited += 1;
      }
      waits.push(waited);
    };
    for (let i = 0; i < 7; i++) measure();
    expect(waits).toEqual([250, 500, 1000, 2000, 4000, 5000, 5000]);
    transports.last.open();
    measure();
    measure();
    expect(waits.slice(7)).toEqual([250, 500]);
    expect(client.status).toBe("reconnecting");
  });

  it("reports each status change once", () => {
    const client = makeClient();
    const seen: ClientStatus[] = [];
    client.onStatus((s) => seen.push(s));
    client.start();
    transports.last.drop("refused");
    vi.advanceTimersByTime(250);
    transports.last.open();
    transports.last.drop("gone");
    vi.advanceTimersByTime(250);
    transports.last.open();
    client.stop();
    expect(seen).toEqual([
      "connecting",
      "reconnecting",
      "connecting",
      "open",
      "reconnecting",
      "open",
      "closed",
    ]);
  });

  it("re-subscribes before sending queued requests, then calls the reconnect listeners", () => {
    const client = openClient();
    const events: string[] = [];
    const sentSoFar = () =>
      transports.last
        .requests()
        .map((r) => r.method)
        .join(",");
    client.onReconnect(() => events.push("reconnected after " + sentSoFar()));
    client.onOpen((again) => events.push("open " + again));
    void client.subscribe("doc:a", "doc.subscribe", { doc_id: "a" }).catch(() => {});
    void client.subscribe("doc:b", "doc.subscribe", { doc_id: "b" }).catch(() => {});
    client.unsubscribe("doc:b");
    expect(client.subscriptionKeys()).toEqual(["doc:a"]);
    transports.last.drop("gone");
    void client.request("doc.get", { doc_id: "a" });
    vi.advanceTimersByTime(250);
    transports.last.open();
    expect(transports.last.requests()).toMatchObject([
      { method: "doc.subscribe", params: { doc_id: "a" } },
      { method: "doc.get", params: { doc_id: "a" } },
    ]);
    expect(events).toEqual(["reconnected after doc.subscribe,doc.get", "open true"]);
  });

  it("calls no reconnect listener on the first open, even after failed attempts", () => {
    const client = makeClient();
    const events: string[] = [];
    client.onReconnect(() => events.push("reconnected"));
    client.onOpen((again) => events.push("open " + again));
    const hello = client.request("session.hello", {});
    client.start();
    transports.last.drop("refused");
    vi.advanceTimersByTime(250);
    transports.last.open();
    expect(events).toEqual(["open false"]);
    expect(client.hasOpened).toBe(true);
    void hello.catch(() => {});
  });

  it("logs a failed re-subscription and carries on", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const client = openClient();
    void client.subscribe("doc:a", "doc.subscribe", { doc_id: "a" }).catch(() => {});
    transports.last.drop("gone");
    vi.advanceTimersByTime(250);
    transports.last.open();
    const resub = transports.last.requests()[0];
    transports.last.receive({
      jsonrpc: "2.0",
      id: resub.id,
      error: { code: -32004, message: "document a not found" },
    });
    await vi.runAllTimersAsync();
    expect(warn).toHaveBeenCalledWith("resubscribe doc.subscribe failed");
  });

  it("stays closed after a close when reconnecting is off", () => {
    const client = openClient({ reconnect: false });
    transports.last.drop("gone");
    vi.advanceTimersByTime(60_000);
    expect(transports.made).toHaveLength(1);
    expect(client.status).toBe("closed");
  });

  it("does nothing when a retry fires after stop, and opens again on start", () => {
    const client = openClient();
    const events: string[] = [];
    client.onReconnect(() => events.push("reconnected"));
    transports.last.drop("gone");
    client.stop();
    vi.advanceTimersByTime(60_000);
    expect(transports.made).toHaveLength(1);
    client.start();
    expect(client.status).toBe("reconnecting");
    transports.last.open();
    expect(events).toEqual(["reconnected"]);
  });

  it("closes the transport on stop and ignores its later events", () => {
    const client = openClient();
    const first = transports.last;
    client.stop();
    expect(first.closed).toBe(true);
    first.handlers!.onClose("late close");
    vi.advanceTimersByTime(60_000);
    expect(transports.made).toHaveLength(1);
    expect(client.status).toBe("closed");
  });

  it("starts only one connection however often start is called", () => {
    const client = makeClient();
    client.start();
    client.start();
    expect(transports.made).toHaveLength(1);
    transports.last.drop("refused");
    client.start();
    expect(transports.made).toHaveLength(1);
  });
});
