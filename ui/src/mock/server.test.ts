import { afterEach, describe, expect, it } from "vitest";
import { RpcClient, RpcError } from "../backend";
import { isMockMode } from "../session";
import { MockServer, type MockConnection } from ".";

const clients: RpcClient[] = [];

function setup(options: ConstructorParameters<typeof MockServer>[0] = {}) {
  return new MockServer({ latencyMs: 0, recomputeMs: 0, deterministicIds: true, ...options });
}

function client(server: MockServer, actor = "user:local"): RpcClient {
  const c = new RpcClient({ transport: server.transport(actor), reconnect: false });
  clients.push(c);
  c.start();
  return c;
}

async function failure(promise: Promise<unknown>): Promise<RpcError> {
  try {
    await promise;
  } catch (error) {
    return error as RpcError;
  }
  throw new Error("expected a failure");
}

afterEach(() => {
  while (clients.length > 0) clients.pop()?.stop();
});

/** One connection's answers to raw texts. */
function rawConnection(server: MockServer) {
  const delivered: unknown[] = [];
  const connection = server.connect("user:local", {
    deliver: (t) => delivered.push(JSON.parse(t)),
    closed: () => {},
  });
  return { ask: (text: string) => server.handleText(connection, text), delivered };
}

const sketchOp = {
  op: "feature.create",
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
};

describe("mock server", () => {
  it("switches on for mock=1 only", () => {
    expect([isMockMode("?mock=1"), isMockMode("?mock=0"), isMockMode("")]).toEqual([true, false, false]);
  });

  it.each<[string, object | null]>([
    [
      '{"jsonrpc":"2.0","id":1,"method":"foo.bar"}',
      { id: 1, error: { code: -32601, message: "method foo.bar not found" } },
    ],
    ["not json", { id: null, error: { code: -32700, message: "parse error" } }],
    ['{"jsonrpc":"2.0","id":2}', { id: 2, error: { code: -32600, message: "invalid request" } }],
    ['{"jsonrpc":"2.0","method":"doc.list"}', null],
    ['{"jsonrpc":"2.0","id":null,"method":"doc.list"}', { id: null, result: [] }],
    // JSON-RPC ids are texts, numbers or null: any other is not echoed, and its request does not run.
    ...['{"x":1}', "[1]", "true"].map((id): [string, object] => [
      `{"jsonrpc":"2.0","id":${id},"method":"doc.create"}`,
      { id: null, error: { code: -32600, message: "invalid request" } },
    ]),
  ])("answers %s", (text, answer) => {
    const { ask } = rawConnection(setup());
    expect(ask(text)).toEqual(answer === null ? null : { jsonrpc: "2.0", ...answer });
  });

  it("answers a batch with a batch and says hello", async () => {
    const server = setup();
    const { ask } = rawConnection(server);
    const answer = ask(
      '[{"jsonrpc":"2.0","id":1,"method":"session.hello"},{"jsonrpc":"2.0","id":2,"method":"doc.list"}]',
    );
    expect(answer).toEqual([
      {
        jsonrpc: "2.0",
        id: 1,
        result: {
          server_version: "mock-0.1",
          actor: { kind: "user", id: "local" },
          permission: "write",
          capabilities: { recompute: false, solver: true },
        },
      },
      { jsonrpc: "2.0", id: 2, result: [] },
    ]);
    expect(server.requests).toEqual(["session.hello", "doc.list"]);
  });

  it("answers an answer it cannot write with an error, keeps its documents and serves on", async () => {
    const server = setup({ recordRequests: false });
    const texts: string[] = [];
    let arrived = () => {};
    const connection = server.connect("user:local", {
      deliver: (text) => {
        texts.push(text);
        arrived();
      },
      closed: () => {},
    });
    const answers = async (count: number) => {
      while (texts.length < count) await new Promise<void>((resolve) => (arrived = resolve));
      return texts.map((t) => JSON.parse(t));
    };
    const request = (id: number, method: string, params: string) =>
      `{"jsonrpc":"2.0","id":${id},"method":"${method}","params":${params}}`;
    const deep = "[".repeat(10_000) + "]".repeat(10_000);
    server.receive(connection, request(1, "doc.create", '{"name":"Kept"}'));
    server.receive(connection, `{"jsonrpc":"2.0","id":${deep},"method":"doc.list"}`);
    server.receive(connection, request(2, "selection.set", `{"doc_id":"doc-1","items":${deep}}`));
    server.receive(connection, request(3, "selection.get", '{"doc_id":"doc-1"}'));
    server.receive(
      connection,
      `[${request(4, "context.capture", `{"doc_id":"doc-1","camera":${deep}}`)},${request(5, "doc.list", "{}")}]`,
    );
    server.receive(connection, request(6, "doc.list", "{}"));
    const [, ...rest] = await answers(6);
    const unsent = (id: number | null) => ({
      jsonrpc: "2.0",
      id,
      error: { code: -32603, message: "the answer could not be sent: Maximum call stack size exceeded" },
    });
    expect(rest).toEqual([
      { jsonrpc: "2.0", id: null, error: { code: -32600, message: "invalid request" } },
      unsent(2),
      { jsonrpc: "2.0", id: 3, result: { doc_id: "doc-1", actor: null, items: [] } },
      [unsent(4), unsent(5)],
      { jsonrpc: "2.0", id: 6, result: [{ doc_id: "doc-1", name: "Kept", revision: 0, path: null }] },
    ]);
    expect(server.requests).toEqual([]);
  });

  it("makes deterministic ids and opens documents by path", async () => {
    const server = setup();
    const c = client(server);
    const created = (await c.request("doc.create", {})) as { doc_id: string; document: { name: string } };
    expect(created).toMatchObject({
      doc_id: "doc-1",
      revision: 0,
      branch: "main",
      document: { name: "Untitled" },
    });
    const applied = (await c.request("op.apply", { doc_id: "doc-1", op: sketchOp })) as {
      op: { feature_id: string };
    };
    expect(applied).toMatchObject({ ok: true, revision: 1, op: { feature_id: "f-2", name: "Sketch1" } });
    const opened = await c.request("doc.open", { path: "/home/u/bracket.talvo" });
    expect(opened).toMatchObject({ doc_id: "doc-3", document: { name: "bracket" } });
    expect(await c.request("doc.open", { path: "/home/u/bracket.talvo" })).toMatchObject({ doc_id: "doc-3" });
  });

  it("undoes and redoes per actor, replaying the ids the op generated", async () => {
    const server = setup();
    const alice = client(server, "user:alice");
    const bob = client(server, "user:bob");
    await alice.request("doc.create", { name: "Part" });
    const changed: unknown[] = [];
    alice.on("doc.changed", (p) => changed.push(p));
    await alice.request("doc.subscribe", { doc_id: "doc-1" });
    await alice.request("op.apply", { doc_id: "doc-1", op: sketchOp });
    await bob.request("op.apply", {
      doc_id: "doc-1",
      op: { op: "param.create", name: "w", expression: "3 mm" },
    });

    const undone = await alice.request("doc.undo", { doc_id: "doc-1" });
    expect(undone).toMatchObject({ ok: true, revision: 3, affected_feature_ids: ["f-2"] });
    let doc = (
      (await alice.request("doc.get", { doc_id: "doc-1" })) as {
        document: { features: unknown[]; parameters: unknown[] };
      }
    ).document;
    expect([doc.features.length, doc.parameters.length]).toEqual([0, 1]);

    expect(await bob.request("doc.redo", { doc_id: "doc-1" })).toMatchObject({
      ok: false,
      errors: [{ code: "nothing_to_redo", message: "nothing to redo" }],
    });
    await alice.request("doc.redo", { doc_id: "doc-1" });
    doc = (
      (await alice.request("doc.get", { doc_id: "doc-1" })) as {
        document: { features: { id: string }[]; parameters: unknown[] };
      }
    ).document;
    expect((doc.features as { id: string }[]).map((f) => f.id)).toEqual(["f-2"]);
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(changed.map((p) => (p as { op_name: string }).op_name)).toEqual([
      "feature.create",
      "param.create",
      "undo",
      "redo",
    ]);
  });

  it("refuses an undo that a later op of another actor depends on", async () => {
    const server = setup();
    const alice = client(server, "user:alice");
    const bob = client(server, "user:bob");
    await alice.request("doc.create", {});
    await alice.request("op.apply", {
      doc_id: "doc-1",
      op: { op: "param.create", name: "w", expression: "3 mm" },
    });
    await bob.request("op.apply", {
      doc_id: "doc-1",
      op: { op: "param.create", name: "h", expression: "w * 2" },
    });
    const error = await failure(alice.request("doc.undo", { doc_id: "doc-1" }));
    expect(error.code).toBe(-32011);
    expect(error.message).toBe(
      "cannot undo param.create: later op #2 param.create by user:bob would no longer apply",
    );
  });

  it("keeps agents off main and on their own branch", async () => {
    const server = setup();
    const user = client(server);
    const agent = client(server, "agent:a1");
    await user.request("doc.create", {});
    const refused = await failure(
      agent.request("op.apply", { doc_id: "doc-1", op: sketchOp, branch: "main" }),
    );
    expect([refused.code, refused.message]).toEqual([-32003, "propose actors cannot write to main"]);
    expect(await agent.request("op.apply", { doc_id: "doc-1", op: sketchOp })).toMatchObject({
      ok: true,
      branch: "agent/a1",
    });
    const save = await failure(agent.request("doc.save", { doc_id: "doc-1" }));
    expect([save.code, save.message]).toEqual([-32003, "agent:a1 lacks write permission"]);
    const branch = server.injectAgentChangeSet("doc-1", "a1", [sketchOp]);
    expect(branch).toBe("agent/a1-2");
  });

  it("refuses bad ops with their codes", async () => {
    const server = setup();
    const c = client(server);
    await c.request("doc.create", {});
    const missing = await failure(c.request("op.apply", { doc_id: "doc-1", op: 3 }));
    expect([missing.code, missing.message, missing.errors]).toEqual([
      -32602,
      "op missing",
      [{ code: "invalid_input", message: "op missing", path: ["op"] }],
    ]);
    const derived = await failure(
      c.request("op.apply", { doc_id: "doc-1", op: { op: "feature.set_status" } }),
    );
    expect([derived.code, derived.message]).toEqual([
      -32003,
      "feature.set_status is written by the server only",
    ]);
    const rejected = await failure(
      c.request("op.apply", { doc_id: "doc-1", op: { op: "document.rename", name: " " } }),
    );
    expect([rejected.code, rejected.message]).toEqual([-32010, "the document name is empty"]);
    const nodoc = await failure(c.request("doc.get", { doc_id: "nope" }));
    expect([nodoc.code, nodoc.message]).toEqual([-32004, "document nope not found"]);
  });

  it("accepts a branch onto main and refuses one whose rows no longer apply", async () => {
    const server = setup();
    const c = client(server);
    await c.request("doc.create", {});
    await c.request("branch.create", { doc_id: "doc-1", name: "b1" });
    await c.request("op.apply", {
      doc_id: "doc-1",
      branch: "b1",
      op: { op: "param.create", name: "w", expression: "1 mm" },
    });
    await c.request("op.apply", {
      doc_id: "doc-1",
      op: { op: "param.create", name: "w", expression: "2 mm" },
    });
    const conflict = await failure(c.request("branch.accept", { doc_id: "doc-1", branch: "b1" }));
    expect([conflict.code, conflict.message]).toEqual([-32011, "cannot accept b1: 1 conflict(s)"]);

    await c.request("branch.create", { doc_id: "doc-1", name: "b2" });
    await c.request("op.apply", {
      doc_id: "doc-1",
      branch: "b2",
      op: { op: "param.create", name: "h", expression: "w" },
    });
    expect(await c.request("branch.accept", { doc_id: "doc-1", branch: "b2" })).toEqual({
      ok: true,
      revision: 4,
      branch: "main",
      applied: [4],
      conflicts: [],
    });
    const again = await failure(c.request("branch.reject", { doc_id: "doc-1", branch: "b2" }));
    expect(again.message).toBe("branch b2 is accepted");
  });

  it("recomputes: a negative extrude is an error and what references it an upstream error", async () => {
    const server = setup();
    const c = client(server);
    await c.request("doc.create", {});
    await c.request("op.apply", { doc_id: "doc-1", op: { ...sketchOp, feature_id: "s1" } });
    const extrude = (id: string, distance: string) => ({
      op: "feature.create",
      feature_id: id,
      inputs: { type: "extrude", profiles: [{ sketch_id: "s1" }], extent: { kind: "distance", distance } },
    });
    await c.request("op.apply", { doc_id: "doc-1", op: extrude("e1", "-5 mm") });
    const edges = [{ feature_id: "e1", role: "side", kind: "edge" }];
    await c.request("op.apply", {
      doc_id: "doc-1",
      op: { op: "feature.create", feature_id: "r1", inputs: { type: "fillet", edges, radius: "1 mm" } },
    });
    const done = (await c.request("recompute.run", { doc_id: "doc-1" })) as {
      statuses: Record<string, { state: string; error?: { message: string } }>;
    };
    expect(done.statuses.s1.state).toBe("ok");
    expect(done.statuses.e1).toEqual({
      state: "error",
      error: {
        code: "geometry_failed",
        message: "Extrude distance must be positive",
        input_path: ["extent", "distance"],
      },
    });
  });

  it("solves sketches after edits and answers drags", async () => {
    const server = setup();
    const c = client(server);
    await c.request("doc.create", {});
    await c.request("op.apply", { doc_id: "doc-1", op: { ...sketchOp, feature_id: "s1" } });
    const add = (entity: object) =>
      c.request("op.apply", { doc_id: "doc-1", op: { op: "sketch.add_entity", sketch_id: "s1", entity } });
    await add({ id: "a", type: "point", x: 0, y: 0 });
    await add({ id: "b", type: "point", x: 10, y: 1 });
    await add({ id: "l", type: "line", start: "a", end: "b" });
    await c.request("op.apply", {
      doc_id: "doc-1",
      op: { op: "sketch.add_constraint", sketch_id: "s1", constraint: { type: "horizontal", a: "l" } },
    });
    const doc = (await c.request("doc.get", { doc_id: "doc-1" })) as {
      document: { sketches: { solve: unknown; constraints: { id: string }[] }[] };
    };
    expect(doc.document.sketches[0].solve).toEqual({
      state: "under_constrained",
      dof: 3,
      message: "",
      conflicting: [],
      redundant: [],
    });
    expect(doc.document.sketches[0].constraints[0].id).toBe("c-2");
    const status = await c.request("sketch.solve_status", { doc_id: "doc-1", sketch_id: "s1" });
    expect(status).toMatchObject({
      status: "under_constrained",
      kind: "under_constrained",
      dof: 3,
      stored_status: "under_constrained",
    });
    const drag = (await c.request("sketch.drag", {
      doc_id: "doc-1",
      sketch_id: "s1",
      entity_id: "b",
      target: [20, 4],
    })) as { points: Record<string, number[]> };
    expect(drag.points.b).toEqual([20, 4]);
    const whole = await failure(
      c.request("sketch.drag", { doc_id: "doc-1", sketch_id: "s1", entity_id: "l", target: [1, 1] }),
    );
    expect([whole.code, whole.message]).toEqual([-32602, "dragging a whole line needs anchor"]);
    const end = await c.request("sketch.drag_end", {
      doc_id: "doc-1",
      sketch_id: "s1",
      entity_id: "b",
      target: [20, 4],
    });
    expect(end).toMatchObject({ ok: true, edits: 2 });
    const filter = await failure(
      c.request("sketch.filter_constraints", {
        doc_id: "doc-1",
        sketch_id: "s1",
        entities: [{ id: "a", type: "point", x: 0, y: 0 }],
        constraints: [],
      }),
    );
    expect(filter.message).toBe("entities a already exist");
  });

  it("keeps selections per actor and tells the others", async () => {
    const server = setup();
    const alice = client(server, "user:alice");
    const bob = client(server, "user:bob");
    await alice.request("doc.create", {});
    const noOne = await failure(alice.request("selection.get", {}));
    expect([noOne.code, noOne.message]).toEqual([-32004, "no user has selected anything yet"]);
    expect(await alice.request("selection.get", { doc_id: "doc-1" })).toEqual({
      doc_id: "doc-1",
      actor: null,
      items: [],
    });
    const seen: unknown[] = [];
    bob.on("selection.changed", (p) => seen.push(p));
    await bob.request("doc.subscribe", { doc_id: "doc-1" });
    await alice.request("doc.subscribe", { doc_id: "doc-1" });
    await alice.request("selection.set", { doc_id: "doc-1", items: ["f1"], workspace: "Solid" });
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(seen).toHaveLength(1);
    const capture = (await bob.request("context.capture", { doc_id: "doc-1" })) as {
      selection: unknown;
      text: string;
    };
    expect(capture.selection).toMatchObject({
      source: "current",
      actor: { kind: "user", id: "alice" },
      items: ["f1"],
    });
    expect(capture.text).toBe("# Talvo context: Untitled\n(mock server)");
  });

  it("forgets an actor's selections once its last connection closes", async () => {
    const server = setup();
    const connect = (actor: string) => server.connect(actor, { deliver: () => {}, closed: () => {} });
    const [first, second, bob] = [connect("user:alice"), connect("user:alice"), connect("user:bob")];
    server.receive(first, JSON.stringify({ jsonrpc: "2.0", id: 1, method: "doc.create", params: {} }));
    const select = (connection: MockConnection, doc_id: string) =>
      server.receive(
        connection,
        JSON.stringify({ jsonrpc: "2.0", id: 2, method: "selection.set", params: { doc_id, items: ["f1"] } }),
      );
    const aliceSelects = () =>
      server.handleText(
        bob,
        '{"jsonrpc":"2.0","id":3,"method":"selection.get","params":{"doc_id":"doc-1","actor":"user:alice"}}',
      );
    select(second, "doc-1");
    select(bob, "doc-1");
    // Charged once, to the actor's oldest open connection.
    const kept = server.keptChars(first);
    expect([kept > 0, server.keptChars(second), server.keptChars(bob) > 0]).toEqual([true, 0, true]);

    server.drop(first);
    expect(server.keptChars(second)).toBe(kept);
    expect(aliceSelects()).toMatchObject({ result: { items: ["f1"] } });
    server.drop(second);
    expect(server.keptChars(second)).toBe(0);
    expect(aliceSelects()).toMatchObject({ result: { actor: null, items: [] } });
    // A request that outlives its connection keeps nothing.
    select(second, "doc-1");
    expect(aliceSelects()).toMatchObject({ result: { actor: null, items: [] } });
    expect(
      server.handleText(bob, '{"jsonrpc":"2.0","id":4,"method":"selection.get","params":{"doc_id":"doc-1"}}'),
    ).toMatchObject({ result: { actor: { id: "bob" } } });
  });

  it("drops every connection so that clients reconnect", async () => {
    const server = setup();
    const c = new RpcClient({ transport: server.transport(), reconnectInitialMs: 1 });
    clients.push(c);
    c.start();
    await c.request("doc.list");
    const reconnected = new Promise<void>((resolve) => c.onReconnect(resolve));
    server.disconnectAll();
    await reconnected;
    expect(await c.request("doc.list")).toEqual([]);
  });
});
