// Change sets, the branch view and versions in mock mode: the mock answers
// branches, their documents and `mesh.get` (nothing sent), and refuses the
// assistant's sessions, versions, diffs, the review queue, pictures and
// conflicts, which the panels must take in their stride.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, HOOK, pageSuite, toastShown, untilWidth } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const ready = `${HOOK}?.tabs.getState().tabs.length === 1 && ${HOOK}.mainStore.getState().connection === "open"`;
const W = JSON.stringify({ op: "param.create", name: "w", expression: "40 mm" });

const requests = (page: Page) => page.evaluate(`${HOOK}.session.server.requests`) as Promise<string[]>;
const changeSets = (page: Page) => page.getByRole("complementary", { name: "Change sets", exact: true });
const card = (page: Page, name: string) => page.getByRole("article", { name: "Change set " + name });

describe("change sets", () => {
  it("reviews, views, accepts, rejects and pictures an agent's change sets", async () => {
    const run = await suite.open("/?mock=1", ready);
    const { page } = run;
    await run.until(`${HOOK}.session.server.requests.includes("session.list")`, "session.list");

    await page.getByRole("button", { name: "Review change sets (0)" }).click();
    await changeSets(page).waitFor();
    await changeSets(page)
      .getByText("No pending change sets. Agent edits on branches appear here for review.")
      .waitFor();

    expect(await page.evaluate(`${HOOK}.injectAgentChangeSet("a1", [${W}])`)).toBe("agent/a1");
    await page.getByRole("button", { name: "Review change sets (1)" }).waitFor();
    const a1 = card(page, "agent/a1");
    await a1.waitFor();
    expect(await a1.getByText("AI", { exact: true }).count()).toBe(1);
    expect(await a1.getByText("Create parameter w = 40 mm").count()).toBe(1);
    expect(await a1.getByText(/^from rev \d+ · 1 op · agent:a1$/).count()).toBe(1);
    const table = a1.getByRole("table", { name: "Parameter changes of agent/a1" });
    expect(await table.getByRole("row").nth(1).innerText()).toMatch(/^w\s+—\s+40 mm$/);
    await page.screenshot({ path: ARTIFACTS + "/change-sets.png" });

    // Viewing the branch asks for its meshes; the mock sends none.
    await a1.getByRole("button", { name: "View agent/a1" }).click();
    const banner = page.getByRole("status", { name: "Branch view" });
    await banner.getByText("Viewing agent/a1, read-only · The branch has no geometry yet.").waitFor();
    expect(await requests(page)).toContain("mesh.get");
    await page.screenshot({ path: ARTIFACTS + "/branch-view.png" });
    await banner.getByRole("button", { name: "Back to main" }).click();
    await banner.waitFor({ state: "detached" });

    await a1.getByRole("button", { name: "Accept agent/a1" }).click();
    await run.until(toastShown("Accepted agent/a1"), "the accept toast");
    await run.until(
      `${HOOK}.mainStore.getState().document.parameters.some((p) => p.name === "w")`,
      "w in the document",
    );
    await changeSets(page).getByRole("button", { name: "History (1)" }).waitFor();

    await page.evaluate(
      `${HOOK}.injectAgentChangeSet("a2", [${JSON.stringify({ op: "param.create", name: "d", expression: "3 mm" })}])`,
    );
    await card(page, "agent/a2").getByRole("button", { name: "Reject agent/a2" }).click();
    await run.until(toastShown("Rejected agent/a2"), "the reject toast");

    await page.evaluate(
      `${HOOK}.injectAgentChangeSet("a3", [${JSON.stringify({ op: "param.create", name: "h", expression: "5 mm" })}])`,
    );
    const a3 = card(page, "agent/a3");
    await a3.getByRole("button", { name: "Before / after picture" }).click();
    await a3.getByRole("note").getByText("render.compare").waitFor();
    expect(await requests(page)).toContain("render.compare");

    // Versions: the mock has none, the panel says so and still offers v1 and branches.
    await page.getByRole("button", { name: "Versions", exact: true }).click();
    const versions = page.getByRole("complementary", { name: "Versions", exact: true });
    await versions.getByText("method version.list not found").waitFor();
    expect(await versions.getByRole("textbox", { name: "Version name" }).getAttribute("placeholder")).toBe(
      "v1",
    );
    await versions.getByRole("button", { name: "New branch" }).click();
    await run.until(toastShown("Created branch variant-1"), "the new branch's toast");
    await card(page, "variant-1").getByText("No ops yet.").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/versions.png" });

    await versions.getByRole("button", { name: "Merge agent/a3" }).click();
    const dialog = page.getByRole("dialog", { name: "Merge agent/a3" });
    await dialog.getByText("method branch.conflicts not found").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/merge.png" });
    await dialog.getByRole("button", { name: "Merge", exact: true }).click();
    await run.until(toastShown("Merged agent/a3 into main"), "the merge toast");

    // The refused assistant is asked nothing more.
    expect((await requests(page)).filter((m) => m.startsWith("session.") && m !== "session.hello")).toEqual([
      "session.list",
    ]);
  });

  it("opens the change sets panel at a width remembered under its former id, then keeps it under its own", async () => {
    const run = await suite.open(
      "/?mock=1",
      ready,
      `localStorage.getItem("kelda.panel.changesets.width") === null && localStorage.setItem("kelda.panel.changeSets.width", "420")`,
    );
    const { page } = run;
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.getByRole("button", { name: "Review change sets (0)" }).click();
    await changeSets(page).waitFor();
    expect(await page.locator("[data-panel]").evaluate((el) => el.getAttribute("data-panel"))).toBe(
      "changesets",
    );
    await untilWidth(run, 'aside[aria-label="Change sets"]', 420, "the remembered width");
    expect(
      await page.evaluate(
        `[localStorage.getItem("kelda.panel.changesets.width"), localStorage.getItem("kelda.panel.changeSets.width")]`,
      ),
    ).toEqual(["420", null]);
  });
});
