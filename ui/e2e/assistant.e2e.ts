// The assistant panel against the scripted backend: as it is, a server without the assistant (it
// refuses every session method), and with the session methods a test gives it.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { RPC_CODES } from "../src/backend/errors";
import { RpcFailure } from "../src/session/scriptedBackend";
import {
  ARTIFACTS,
  backendPort,
  FakeBackendServer,
  hasDocument,
  HOOK,
  launchBrowser,
  openPage,
  type PageRun,
  StaticServer,
  toastShown,
} from "./harness";
import { scriptAssistant } from "./scriptedAssistant";

let browser: Browser;
let site: StaticServer;
let fake: FakeBackendServer | null = null;
let run: PageRun | null = null;

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

beforeEach(async () => {
  fake = await FakeBackendServer.start(backendPort());
  fake.backend.addDoc("Bracket");
});

afterEach(async () => {
  const [page, backend] = [run, fake];
  run = fake = null;
  try {
    page?.expectNoErrors();
  } finally {
    await page?.close();
    await backend?.close();
  }
});

const DOC = "doc-1";

const withAssistant = (sessions: unknown[] = []) => scriptAssistant(fake!.backend, sessions);

const sessionCalls = () => fake!.backend.calls.filter((c) => c.method.startsWith("session."));

async function openAssistant(
  supported: boolean,
): Promise<{ page: Page; panel: ReturnType<Page["getByRole"]> }> {
  const r = (run = await openPage(browser, site.url + "/"));
  await r.page.setViewportSize({ width: 1400, height: 900 });
  await r.until(hasDocument, "the document");
  await r.until(`${HOOK}.assistantStore.getState().supported === ${supported}`, "the session list's answer");
  await r.page.getByRole("button", { name: "Assistant (0 waiting)" }).click();
  const panel = r.page.getByRole("complementary", { name: "Assistant", exact: true });
  await panel.getByRole("heading", { name: "Talvo Assistant" }).waitFor();
  return { page: r.page, panel };
}

describe("assistant panel", () => {
  it("on a server without the assistant says so, offers nothing that would ask it, and asks nothing more", async () => {
    const { page, panel } = await openAssistant(false);
    await panel.getByText("The assistant is not available on this server.").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/assistant-unavailable.png" });
    const offered = await panel
      .locator("button, input, textarea, select, [role=button]")
      .evaluateAll((controls) => controls.map((c) => c.getAttribute("aria-label") ?? c.textContent));
    expect(offered).toEqual(["Close assistant"]);
    // Whatever the panel's first show sent went before this marker, on the one socket.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.evaluate(`${HOOK}.session.client.request("doc.list", {})`);
    expect(sessionCalls().map((c) => c.method)).toEqual(["session.hello", "session.list"]);
    await panel.getByRole("button", { name: "Close assistant" }).click();
    await panel.waitFor({ state: "detached" });
  });

  it("reads malformed session records into their shape: the board, a notice and the chat still answer", async () => {
    withAssistant([
      { id: "s1", doc_id: DOC, title: { text: "an object" }, status: "done", last_activity: "today" },
    ]);
    const { page, panel } = await openAssistant(true);
    const done = panel.getByRole("region", { name: "Done" });
    await done.getByRole("button", { name: "s1" }).waitFor();
    fake!.backend.notify("session.status", {
      session_id: "s2",
      session: {
        id: "s2",
        doc_id: DOC,
        title: ["a", "list"],
        status: "failed",
        error: { code: "E_CRASH", message: { text: "an object" }, log_tail: "not a list" },
        pending: { request_id: "r1" },
        anchors: "face",
      },
    });
    await run!.until(toastShown("“s2” failed: unknown error"), "the failure's notice");
    await panel.getByRole("region", { name: "Failed" }).getByRole("button", { name: "s2" }).click();
    const chat = panel.getByRole("region", { name: "Chat s2" });
    await chat.getByTitle("E_CRASH").waitFor();
    await chat.getByRole("button", { name: "Sessions" }).click();
    await done.getByRole("button", { name: "s1" }).waitFor();
    await page.screenshot({ path: ARTIFACTS + "/assistant-malformed-records.png" });
  });

  it("opens the study setting a link in a reply names; a link to a study not in the document stays off", async () => {
    fake!.backend.docs.get(DOC)!.document.fea_studies = [
      { id: "st1", name: "Bracket study", analysis: "static" },
    ];
    withAssistant([{ id: "s1", doc_id: DOC, title: "Mesh check", status: "done", last_activity: "today" }]);
    const text = "Refine kelda://fea/st1/mesh.size first; [the old study](kelda://fea/gone/mesh) is gone.";
    fake!.backend.handlers.set("session.get", () => ({
      events: [{ type: "assistant_text", seq: 1, ts: 1, message_id: "m1", text }],
    }));
    const { page, panel } = await openAssistant(true);
    await panel.getByRole("region", { name: "Done" }).getByRole("button", { name: "Mesh check" }).click();
    const links = panel.getByRole("region", { name: "Chat Mesh check" }).getByTestId("fea-chat-link");
    await links.first().waitFor();
    expect(await links.allTextContents()).toEqual(["mesh.size", "the old study"]);
    expect(await links.nth(0).getAttribute("title")).toBe("Open in the FEA study");
    expect(await links.nth(1).getAttribute("aria-disabled")).toBe("true");
    expect(await links.nth(1).getAttribute("title")).toBe(
      "The study is not in the document (on the assistant's branch: accept it first)",
    );
    await links.nth(0).click();
    await page.getByTestId("fea-mesh-dialog").waitFor();
    expect(await page.evaluate(`${HOOK}.mainStore.getState().workspace`)).toBe("FEA");
    expect(await page.evaluate(`${HOOK}.feaStore.getState().studyId`)).toBe("st1");
  });

  it("shows a reply as it streams in with only the blocks the whole reply has", async () => {
    withAssistant([{ id: "s1", doc_id: DOC, title: "Steps", status: "done", last_activity: "today" }]);
    const { page, panel } = await openAssistant(true);
    await panel.getByRole("region", { name: "Done" }).getByRole("button", { name: "Steps" }).click();
    const chat = panel.getByRole("region", { name: "Chat Steps" });
    let seq = 0;
    const piece = (text: string, index = 0) =>
      fake!.backend.notify("session.event", {
        session_id: "s1",
        event: { type: "assistant_delta", seq: ++seq, ts: seq, message_id: "m1", index, text },
      });
    piece("1. a\n\n");
    await chat.getByRole("listitem").getByText("a", { exact: true }).waitFor();
    // "2" may still become the second item; a second part of the reply, drawn after it, marks its arrival.
    piece("2");
    piece("More", 1);
    await chat.getByText("More", { exact: true }).waitFor();
    expect(await chat.locator("ol").count()).toBe(1);
    expect(await chat.getByText("2", { exact: true }).count()).toBe(0);
    piece(". b");
    await chat.locator("ol > li").nth(1).waitFor();
    expect(await chat.locator("ol").count()).toBe(1);
    expect(await chat.locator("ol > li").allTextContents()).toEqual(["a", "b"]);
    await page.screenshot({ path: ARTIFACTS + "/assistant-streamed-list.png" });
  });

  it("attaches a pasted 3000×1000 PNG scaled, under a name of the time it was pasted", async () => {
    withAssistant();
    const { page, panel } = await openAssistant(true);
    await panel.getByRole("button", { name: "New session" }).click();
    const prompt = panel.getByRole("textbox", { name: "Prompt" });
    await prompt.waitFor();
    // The clipboard holds a picture named as browsers name pasted images.
    await prompt.evaluate(async (field) => {
      const canvas = document.createElement("canvas");
      canvas.width = 3000;
      canvas.height = 1000;
      const g = canvas.getContext("2d")!;
      g.fillStyle = "#3a7";
      g.fillRect(0, 0, 3000, 1000);
      const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), "image/png"));
      const data = new DataTransfer();
      data.items.add(new File([blob], "image.png", { type: "image/png" }));
      field.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
      );
    });
    const list = panel.getByRole("list", { name: "Attachments" });
    await list.getByText("scaled from 3000×1000").waitFor();
    const name = await list.getByRole("listitem").locator("span").first().textContent();
    expect(name).toMatch(/^pasted-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.png$/);
    expect(await prompt.inputValue()).toBe("");
    await page.screenshot({ path: ARTIFACTS + "/assistant-pasted-picture.png" });
  });

  it("keeps a typed API key out of the page's markup, and empties its field when saving fails", async () => {
    const KEY = "sk-ant-api03-never-in-the-dom-0123456789";
    withAssistant();
    fake!.backend.handlers.set("session.set_key", () => {
      throw new RpcFailure({ code: RPC_CODES.internal, message: "the key store is locked" });
    });
    const { page, panel } = await openAssistant(true);
    await panel.getByRole("button", { name: "Assistant settings" }).click();
    const settings = panel.getByRole("region", { name: "Assistant settings" });
    const field = settings.getByLabel("Anthropic API key");
    await field.click();
    await page.keyboard.type(KEY);
    expect(await field.inputValue()).toBe(KEY);
    expect(await field.getAttribute("value")).toBeNull();
    expect(await page.content()).not.toContain(KEY);
    await settings.getByRole("button", { name: "Save key" }).click();
    await run!.until(toastShown("API key: the key store is locked"), "the refused key's toast");
    expect(fake!.backend.calls.find((c) => c.method === "session.set_key")?.params.key).toBe(KEY);
    expect(await field.inputValue()).toBe("");
    expect(await page.content()).not.toContain(KEY);
    expect(await page.evaluate(`JSON.stringify(${HOOK}.assistantStore.getState())`)).not.toContain(KEY);
  });
});
