// The test hook's handles that other browser tests drive the page with: picks set the viewport
// selection, an agent's edits and change sets go through the mock server, and a dropped
// connection comes back. Each refuses with its text where it cannot act.
import { describe, expect, it } from "vitest";
import { connectionIs, FakeBackendServer, backendPort, HOOK, pageSuite } from "./harness";

const suite = pageSuite();

const sketch = (id: string, name: string) => ({
  op: "feature.create",
  feature_id: id,
  name,
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
});

/** The text a hook call fails with in the page, or "passed". */
const failure = (call: string) => `(async () => {
  try { await ${HOOK}.${call}; return "passed"; } catch (error) { return error.message; }
})()`;

describe("the test hook", () => {
  it("acts through the mock server and sets the viewport selection", async () => {
    const r = await suite.open("/?mock=1", `${HOOK}?.mainStore.getState().document != null`);

    // An agent's edits on main reach the document, announced as the agent's.
    await r.page.evaluate(
      `${HOOK}.applyAsAgent("helper", [${JSON.stringify(sketch("s1", "Agent sketch"))}])`,
    );
    await r.until(
      `${HOOK}.mainStore.getState().document.features.some((f) => f.name === "Agent sketch")`,
      "the agent's sketch",
    );

    // An agent's change set is a branch of its own; main is untouched.
    const branch = await r.page.evaluate(
      `${HOOK}.injectAgentChangeSet("helper", [${JSON.stringify(sketch("s2", "Proposed"))}])`,
    );
    expect(branch).toBe("agent/helper");
    const listed = (await r.page.evaluate(
      `${HOOK}.session.api.client.request("branch.list", { doc_id: ${HOOK}.mainStore.getState().docId })`,
    )) as { name: string }[];
    expect(listed.map((b) => b.name)).toContain("agent/helper");
    expect(
      await r.page.evaluate(`${HOOK}.mainStore.getState().document.features.map((f) => f.name)`),
    ).toEqual(["Agent sketch"]);

    // Picks set the viewport selection, a feature's entity by the feature's name.
    const pick = await r.page.evaluate(`${HOOK}.pickFeature("Agent sketch", "edge", "s1/entity:l1")`);
    expect(pick).toEqual({ bodyId: "s1/body[0]", kind: "edge", name: "s1/entity:l1" });
    expect(await r.page.evaluate(`${HOOK}.selection.getState().selection`)).toEqual([pick]);
    await r.page.evaluate(`${HOOK}.select([])`);
    expect(await r.page.evaluate(`${HOOK}.selection.getState().selection`)).toEqual([]);
    expect(await r.page.evaluate(failure(`pickFeature("Fillet 9", "face", "x")`))).toBe(
      "no feature Fillet 9",
    );

    // A dropped connection is seen and comes back by itself.
    await r.page.evaluate(`(() => {
      const hook = ${HOOK};
      window.__seen = [];
      hook.mainStore.subscribe((s) => window.__seen.push(s.connection));
      hook.disconnect();
    })()`);
    await r.until(`window.__seen.includes("reconnecting")`, "the connection dropped");
    await r.until(connectionIs("open"), "the connection back");

    // Without a document the document handles refuse.
    await r.page.evaluate(`${HOOK}.mainStore.setState({ docId: null, document: null })`);
    for (const call of [
      `applyAsAgent("a", [])`,
      `injectAgentChangeSet("a", [])`,
      `pickFeature("x", "face", "y")`,
    ])
      expect(await r.page.evaluate(failure(call))).toBe("no document");
  });

  it("refuses the mock's handles against a real backend", async () => {
    const backend = await FakeBackendServer.start(backendPort());
    try {
      const r = await suite.open("/");
      for (const call of [`applyAsAgent("a", [])`, `injectAgentChangeSet("a", [])`, `disconnect()`])
        expect(await r.page.evaluate(failure(call))).toBe("not running against the mock server");
    } finally {
      await backend.close();
    }
  });
});
