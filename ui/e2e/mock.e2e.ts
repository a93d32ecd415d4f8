import { createServer, type Socket } from "node:net";
import { describe, expect, it } from "vitest";
import { demoBodies } from "../src/mesh/demoBodies";
import { backendPort, FakeBackendServer, HOOK, pageSuite, tabState } from "./harness";

// Mock mode needs no backend: the page runs its own MockServer.
const suite = pageSuite([/status of 404/]);

describe("the page in mock mode", () => {
  it("opens one tab Untitled and shows an op applied from the test", async () => {
    const run = await suite.open("/?mock=1");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab");
    const { titles, shown } = await tabState(run.page);
    expect(titles).toEqual(["Untitled"]);
    expect(await run.page.evaluate(`${HOOK}.session.server.docIds()`)).toEqual([shown]);

    await run.page.evaluate(`(() => {
      const hook = ${HOOK};
      hook.session.server.apply(hook.mainStore.getState().docId, {
        op: "param.create",
        name: "width",
        expression: "40 mm",
      }, "user:local");
    })()`);
    await run.until(
      `${HOOK}.mainStore.getState().document?.parameters?.some((p) => p.name === "width")`,
      "the new parameter in the document",
    );
    expect(await run.page.evaluate(`${HOOK}.mainStore.getState().mock`)).toBe(true);
    run.expectNoErrors();
  });

  it("reads the backend's health at its address: an error with nothing there", async () => {
    const run = await suite.open("/?mock=1", `${HOOK}?.mainStore.getState().health.status !== "pending"`);
    const health = run.page.getByTestId("status-health");
    await health.getByText(/^Backend error: /).waitFor();
    expect(await health.textContent()).toMatch(/^Backend error: \S/);
    expect(await run.page.evaluate(`${HOOK}.mainStore.getState().mesh`)).toBeNull();
  });

  it("reads the backend's health and demonstration mesh from a backend that answers", async () => {
    const backend = await FakeBackendServer.start(backendPort());
    try {
      const run = await suite.open("/?mock=1", `${HOOK}?.mainStore.getState().mesh != null`);
      expect(await run.page.getByTestId("status-health").textContent()).toBe("Backend OK (vscripted-1)");
      expect(
        await run.page.evaluate(`${HOOK}.mainStore.getState().mesh.bodies.map((b) => b.meta.id)`),
      ).toEqual(demoBodies().map((b) => b.meta.id));
      // The page still runs against its own mock, not against the backend that answered.
      expect(backend.backend.calls).toEqual([]);
    } finally {
      await backend.close();
    }
  });

  it("starts its session while the address takes a request and never answers", async () => {
    const held = new Set<Socket>();
    const silent = createServer((socket) => held.add(socket));
    await new Promise<void>((resolve) => silent.listen(backendPort(), "127.0.0.1", resolve));
    try {
      const run = await suite.open("/?mock=1", `${HOOK}?.mainStore.getState().document != null`);
      expect(await run.page.evaluate(`${HOOK}.mainStore.getState().health.status`)).toBe("pending");
      expect(await run.page.getByTestId("status-health").textContent()).toBe("Backend: connecting…");
      // The health request did reach the address, and is still unanswered.
      if (held.size === 0) await new Promise((resolve) => silent.once("connection", resolve));
    } finally {
      for (const socket of held) socket.destroy();
      await new Promise((resolve) => silent.close(resolve));
    }
  });
});
