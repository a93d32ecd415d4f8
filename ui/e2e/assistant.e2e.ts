// The assistant panel in mock mode: the mock refuses every session method but
// the hello, so the panel says the assistant is not available and asks nothing more.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const ready = `${HOOK}?.tabs.getState().tabs.length === 1 && ${HOOK}.mainStore.getState().connection === "open"`;
const sessionRequests = async (page: Page) =>
  ((await page.evaluate(`${HOOK}.session.server.requests`)) as string[]).filter(
    (m) => m.startsWith("session.") && m !== "session.hello",
  );

describe("assistant panel", () => {
  it('opens from "Assistant (0 waiting)" and says the assistant is not available, sending nothing more', async () => {
    const run = await suite.open("/?mock=1", ready);
    const { page } = run;
    await run.until(`${HOOK}.assistantStore.getState().supported === false`, "the refused session list");
    const before = await sessionRequests(page);
    const toggle = page.getByRole("button", { name: "Assistant (0 waiting)" });
    await toggle.click();
    const panel = page.getByRole("complementary", { name: "Assistant", exact: true });
    await panel.getByText("The assistant is not available on this server.").waitFor();
    expect(await panel.getByRole("heading", { name: "Talvo Assistant" }).count()).toBe(1);
    expect(
      await panel
        .getByText("No sessions yet. Start one here, or select geometry and press C to comment on it.")
        .count(),
    ).toBe(1);
    await page.screenshot({ path: ARTIFACTS + "/assistant-unavailable.png" });
    // The panel's first show loads nothing from a server without the assistant.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await sessionRequests(page)).toEqual(before);
    await panel.getByRole("button", { name: "Close assistant" }).click();
    await panel.waitFor({ state: "detached" });
  });

  it("attaches a pasted 3000×1000 PNG scaled, under a name of the time it was pasted", async () => {
    const run = await suite.open("/?mock=1", ready);
    const { page } = run;
    const toggle = page.getByRole("button", { name: "Assistant (0 waiting)" });
    await toggle.click();
    const panel = page.getByRole("complementary", { name: "Assistant", exact: true });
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
});
