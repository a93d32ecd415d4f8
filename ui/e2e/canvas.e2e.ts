// Canvas images against the scripted backend: the placed canvases the viewport draws follow the
// active configuration, and a picture far larger than any texture (a small file of 20,000 ×
// 20,000 px) is refused from its header, whether the user chooses it or a document carries it,
// while the page goes on answering.
import { crc32, deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { backendPort, FakeBackendServer, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

/** A valid grey PNG of one bit per pixel, all black: 20,000 × 20,000 px is about 50 KB of file. */
function png(width: number, height: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([1, 0, 0, 0, 0], 8);
  // Each row: filter byte 0, then the row's bits.
  const raw = Buffer.alloc((1 + Math.ceil(width / 8)) * height);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const HUGE = png(20000, 20000);
const REFUSED = "Image failed: the picture is 20000 × 20000 px; a canvas takes at most 8192 px a side";

const canvas = (id: string, sha256: string) => ({
  id,
  name: id,
  created_by: { kind: "user", id: "local" },
  inputs: {
    type: "canvas",
    plane: { kind: "standard", plane: "XY" },
    image: { sha256, filename: id + ".png", size: 100 },
    pixel_size: [4, 4],
    anchor: [2, 2],
    position: [0, 0],
    scale: 1,
    rotation: "0 deg",
    flip: false,
    opacity: 0.5,
    calibration: null,
  },
});

/** The backend's answer for a canvas placed flat on XY, 4 mm a side, with its picture when asked. */
const placed = (docId: string, sha256: string, picture: Buffer | null, revision: number) => ({
  doc_id: docId,
  sha256,
  ...(picture ? { data: picture.toString("base64"), mime: "image/png" } : {}),
  world_corners: [
    [0, 0, 0],
    [4, 0, 0],
    [4, 4, 0],
    [0, 4, 0],
  ],
  opacity: 0.5,
  plane: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], normal: [0, 0, 1] },
  scale: 1,
  rotation: 0,
  revision,
});

describe("canvas images", () => {
  it("draws the canvases the active configuration keeps, and refuses a giant picture a document carries", async () => {
    const backend = await FakeBackendServer.start(backendPort());
    try {
      const scripted = backend.backend;
      const doc = scripted.addDoc("Plate");
      doc.document = {
        ...doc.document,
        features: [canvas("c1", "sha-small"), canvas("c2", "sha-small"), canvas("c3", "sha-huge")],
        configurations: [
          {
            component: null,
            active: "long",
            rows: [
              { id: "long", name: "Long", suppressed: ["c2"] },
              { id: "short", name: "Short", suppressed: [] },
            ],
          },
        ],
      };
      let releaseHuge = () => {};
      const hugeAsked = new Promise<void>((resolve) => (releaseHuge = resolve));
      scripted.handlers.set("canvas.get", async (p) => {
        const huge = p.feature_id === "c3";
        if (huge) await hugeAsked;
        return placed(
          doc.doc_id,
          huge ? "sha-huge" : "sha-small",
          p.image ? (huge ? HUGE : png(4, 4)) : null,
          0,
        );
      });
      const r = await suite.open("/");
      await r.until(`${HOOK}.mainStore.getState().document?.name === "Plate"`, "the document");
      await r.until(`${HOOK}.viewport?.canvasIds().includes("c1")`, "the first canvas drawn");
      const refused = r.page.waitForEvent("console", (m) => m.text().includes("canvas.get failed for c3"));
      releaseHuge();
      await refused;
      expect(await r.page.evaluate(`${HOOK}.viewport.canvasIds()`)).toEqual(["c1"]);
      const asked = scripted.calls.filter((c) => c.method === "canvas.get").map((c) => c.params.feature_id);
      expect(asked.sort()).toEqual(["c1", "c3"]);
      expect(await r.page.evaluate("1 + 1")).toBe(2);
    } finally {
      await backend.close();
    }
  });

  it("shows and hides a canvas as its configuration row is made active in the table, asking only for the shown", async () => {
    const backend = await FakeBackendServer.start(backendPort());
    try {
      const scripted = backend.backend;
      const doc = scripted.addDoc("Plate");
      const table = (active: string) => ({
        component: null,
        active,
        rows: [
          { id: "long", name: "Long", suppressed: ["c2"] },
          { id: "short", name: "Short", suppressed: [] },
        ],
      });
      doc.document = {
        ...doc.document,
        features: [canvas("c1", "sha-small"), canvas("c2", "sha-small")],
        configurations: [table("long")],
      };
      scripted.handlers.set("canvas.get", (p) =>
        placed(doc.doc_id, "sha-small", p.image ? png(4, 4) : null, doc.document.revision),
      );
      // The backend's configuration.activate: the row becomes active in a new revision.
      const apply = scripted.handlers.get("op.apply")!;
      scripted.handlers.set("op.apply", (p, b) => {
        const op = p.op as { op: string; configuration_id?: string };
        if (op.op === "configuration.activate")
          doc.document = { ...doc.document, configurations: [table(op.configuration_id!)] };
        return apply(p, b);
      });
      const asked = () =>
        scripted.calls
          .filter((c) => c.method === "canvas.get")
          .map((c) => c.params.feature_id as string)
          .sort();
      const r = await suite.open("/");
      await r.until(`${HOOK}.viewport?.canvasIds().includes("c1")`, "the first canvas drawn");
      expect([await r.page.evaluate(`${HOOK}.viewport.canvasIds()`), asked()]).toEqual([["c1"], ["c1"]]);

      await r.page.evaluate(`${HOOK}.runCommand("tool.configurations")`);
      const dialog = r.page.getByTestId("configurations-dialog");
      // The radio follows the active row once the backend has made it active: a click, then its effect.
      const atNewRevision = `${HOOK}.canvasStore.getState().placements.c1?.revision === ${HOOK}.mainStore.getState().revision`;
      await dialog.getByRole("radio", { name: "Short" }).click();
      await r.until(`${HOOK}.viewport.canvasIds().includes("c2")`, "the canvas Short keeps drawn");
      await r.until(atNewRevision, "the first canvas asked for at the new revision");
      expect(asked()).toEqual(["c1", "c1", "c2"]);

      await dialog.getByRole("radio", { name: "Long" }).click();
      await r.until(`!${HOOK}.viewport.canvasIds().includes("c2")`, "the canvas Long suppresses gone");
      await r.until(atNewRevision, "the shown canvas asked for at the new revision");
      expect([await r.page.evaluate(`${HOOK}.viewport.canvasIds()`), asked()]).toEqual([
        ["c1"],
        ["c1", "c1", "c1", "c2"],
      ]);
    } finally {
      await backend.close();
    }
  });

  it("refuses a chosen picture of 20,000 × 20,000 px with a message, and goes on answering", async () => {
    const r = await suite.openMockDocument();
    await r.page.evaluate(
      `${HOOK}.mainStore.getState().openDialog({ kind: "feature", mode: "create", featureType: "canvas" })`,
    );
    const chooser = r.page.waitForEvent("filechooser");
    await r.page.getByRole("button", { name: "Choose image…" }).click();
    await (await chooser).setFiles({ name: "giant.png", mimeType: "image/png", buffer: HUGE });
    await r.page.getByText(REFUSED).waitFor();
    // The dialog is still there to choose another.
    await r.page.getByRole("button", { name: "Choose image…" }).waitFor();
    expect(await r.page.evaluate(`${HOOK}.canvasStore.getState().draft?.inputs.image ?? null`)).toBeNull();
  });
});
