// The feature dialog in mock mode: the page's own MockServer checks and applies
// the op, so the created extrude is read back from the mock's document.
import { describe, expect, it } from "vitest";
import { HOOK, pageSuite } from "./harness";

const suite = pageSuite();

describe("the feature dialog in mock mode", () => {
  it("creates an extrude from a sketch; OK with an invalid distance shows it and applies nothing", async () => {
    const r = await suite.open("/?mock=1");
    await r.until(`${HOOK}.mainStore.getState().document !== null`, "the document");
    await r.page.evaluate(`(() => {
      const hook = ${HOOK};
      hook.session.server.apply(hook.mainStore.getState().docId, {
        op: "feature.create",
        feature_id: "s1",
        name: "Base sketch",
        inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
      }, "user:local");
    })()`);
    await r.until(`${HOOK}.mainStore.getState().document?.features?.length === 1`, "the sketch");

    await r.page.locator("body").press("e");
    const dialog = r.page.locator('[data-testid="feature-dialog"]');
    await dialog.waitFor();
    expect(await r.page.evaluate(`${HOOK}.inputRegistry.getState().active`)).toBe("form:inputs.profiles");

    await r.page.getByRole("button", { name: "Add sketch to Profiles" }).click();
    await r.page.getByRole("menuitem", { name: "Base sketch" }).click();
    expect(await r.page.locator('[aria-label="Profiles selection"] li').textContent()).toBe(
      "Base sketch (all regions)",
    );

    const distance = r.page.locator('[data-path="inputs.extent.distance"]');
    const ok = r.page.getByRole("button", { name: "OK", exact: true });
    await distance.locator("input").fill("10 mm +");
    await distance.locator("input").press("Tab");
    expect(await distance.locator("[data-preview]").textContent()).toBe("unexpected end of expression");
    await ok.click();
    await distance.locator('[role="alert"]').waitFor();
    expect(await distance.locator('[role="alert"]').textContent()).toBe("unexpected end of expression");
    expect(await r.page.evaluate(`${HOOK}.mainStore.getState().document.features.length`)).toBe(1);

    await distance.locator("input").fill("10 mm + 5");
    expect(await distance.locator("[data-preview]").textContent()).toBe("= 15 mm");
    await distance.locator("input").press("Tab");
    await ok.click();
    await r.until(`${HOOK}.mainStore.getState().dialog === null`, "the dialog closed after OK");
    await r.until(
      `${HOOK}.mainStore.getState().document?.features?.length === 2`,
      "the extrude in the document",
    );
    const created = (await r.page.evaluate(`${HOOK}.mainStore.getState().document.features[1]`)) as {
      inputs: Record<string, unknown>;
    };
    expect(created.inputs).toMatchObject({
      type: "extrude",
      profiles: [{ sketch_id: "s1", regions: [] }],
      extent: { kind: "distance", distance: "10 mm + 5" },
    });
  });
});
