// A study's status in headless Chromium against the scripted backend: picking a study in the
// browser asks for its status, and picking it again while that answer is on the way shares it
// rather than asking a second time.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { backendPort, FakeBackendServer, HOOK, pageSuite } from "./harness";

let backend: FakeBackendServer | null = null;
// Hooks after a test run last-registered first: the page is checked and closed before its backend.
afterEach(async () => {
  await backend?.close();
  backend = null;
});
const suite = pageSuite();

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort());
  backend.backend.addDoc("Bracket").document.fea_studies = [
    { id: "s1", name: "Bracket study", analysis: "static" },
    { id: "s2", name: "Lid study", analysis: "static" },
  ];
});

const statusAsked = (studyId: string) =>
  backend!.backend.calls.filter((c) => c.method === "fea.study_status" && c.params.study_id === studyId)
    .length;

describe("a study's status", () => {
  it("is asked once while its answer is on the way, however often the study is picked", async () => {
    // The second study's answer waits until the test lets it go; the test hears when it is asked.
    let asked!: () => void;
    const askedOnce = new Promise<void>((resolve) => (asked = resolve));
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    backend!.backend.handlers.set("fea.study_status", async (p) => {
      if (p.study_id === "s2") {
        asked();
        await released;
      }
      return { study_id: p.study_id, jobs: [] };
    });

    const r = await suite.open("/");
    const page = r.page;
    await r.until(`${HOOK}.mainStore.getState().document?.fea_studies?.length === 2`, "the document");
    await page.getByRole("tab", { name: "FEA" }).click();
    await r.until(`${HOOK}.feaStore.getState().studyId === "s1"`, "the first study active");
    const row = (id: string) => page.locator(`[data-study-row="${id}"] button`).first();

    await row("s2").click();
    await askedOnce;
    await row("s1").click();
    await r.until(`${HOOK}.feaStore.getState().studyId === "s1"`, "the first study active again");
    await row("s2").click();
    await r.until(`${HOOK}.feaStore.getState().studyId === "s2"`, "the second study active again");
    release();
    await r.until(`${HOOK}.feaStore.getState().status.s2?.study_id === "s2"`, "the second study's status");
    // Whatever the answer set off went out before this request, on the one socket.
    await page.evaluate(`${HOOK}.session.client.request("doc.list", {})`);
    expect(statusAsked("s2")).toBe(1);
  });
});
