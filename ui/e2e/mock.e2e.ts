import { describe, expect, it } from "vitest";
import { HOOK, pageSuite, tabState } from "./harness";

// Mock mode needs no backend: the page runs its own MockServer.
// Mock mode asks for "/demo/mesh", which the test's static server does not have.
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
});
