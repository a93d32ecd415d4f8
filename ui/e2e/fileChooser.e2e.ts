// The server file chooser in a browser against the scripted backend, as a person uses it: Insert
// Component opens it on a folder of 50,000 documents, of which only the rows in view are drawn;
// scrolled to the end, the last one is chosen and inserted.
import { describe, expect, it } from "vitest";
import { backendPort, FakeBackendServer, HOOK, pageSuite } from "./harness";

const suite = pageSuite();
const COUNT = 50_000;
const name = (i: number) => "part-" + String(i).padStart(5, "0") + ".talvo";

describe("the server file chooser", () => {
  it("opens a folder of 50,000 entries drawing only those in view, and chooses the last", async () => {
    const backend = await FakeBackendServer.start(backendPort());
    try {
      const scripted = backend.backend;
      scripted.addDoc("Frame");
      scripted.handlers.set("doc.browse", () => ({
        path: "/w",
        root: "/w",
        roots: [{ path: "/w", label: "Work" }],
        parent: null,
        entries: Array.from({ length: COUNT }, (_, i) => ({
          kind: "file",
          name: name(i),
          path: "/w/" + name(i),
          size: 4096,
          mtime: 1_700_000_000,
        })),
        truncated: false,
      }));
      const r = await suite.open("/");
      await r.page.setViewportSize({ width: 1400, height: 900 });
      await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
      await r.page.getByRole("tab", { name: "Assembly" }).click();
      // Insert Component shares its button with New Component: it is chosen from the family's menu.
      await r.page
        .getByRole("toolbar", { name: "Assembly tools" })
        .getByRole("button", { name: "More component tools" })
        .click();
      await r.page.getByRole("menuitem", { name: /^Insert Component/ }).click();
      const chooser = r.page.getByTestId("file-chooser");
      const files = chooser.getByRole("listbox", { name: "Files" });
      await files.getByRole("option", { name: name(0), selected: true }).waitFor();
      const drawn = await files.getByRole("option").count();
      expect(drawn).toBeLessThan(100);
      expect(await files.getByRole("option").first().getAttribute("aria-setsize")).toBe(String(COUNT));

      await files.evaluate((list) => (list.scrollTop = list.scrollHeight));
      const last = files.getByRole("option", { name: name(COUNT - 1) });
      await last.click();
      expect(await files.getByRole("option").count()).toBeLessThan(100);
      await chooser.getByRole("button", { name: "Choose", exact: true }).click();
      await chooser.waitFor({ state: "detached" });
      // The insert is recorded by the backend once sent, so a poll cannot miss it.
      const inserted = () =>
        scripted.calls
          .filter(
            (c) => c.method === "op.apply" && (c.params.op as { op?: string }).op === "component.create",
          )
          .map((c) => (c.params.op as { source?: unknown }).source);
      await expect.poll(inserted).toEqual([{ path: "/w/" + name(COUNT - 1) }]);
    } finally {
      await backend.close();
    }
  });
});
