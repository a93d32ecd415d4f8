// The 3D annotations' draft: what can be added, and the size of a label.
import { describe, expect, it } from "vitest";
import { buildItem, labelSize, newDraft, type PmiDraft } from "./pmiModel";

describe("3D annotations", () => {
  const face = (role: string) => ({ feature_id: "f1", role, kind: "face" });
  const draft = (patch: Partial<PmiDraft>): PmiDraft => ({ ...newDraft([], "cs1"), ...patch });

  it("starts a draft at the next free datum letter", () => {
    expect(newDraft([{ id: "p", kind: "datum", letter: "A" }], null).letter).toBe("B");
  });

  it.each([
    ["a distance with only a", { kind: "dimension", targets: [face("face[1]")] }, null],
    ["a datum system of four datums", { kind: "datum_system", datums: "A|B|C|D" }, null],
    ["a datum without faces", { kind: "datum" }, null],
    [
      "a diameter with one face",
      { kind: "dimension", type: "diameter", targets: [face("face[1]")] },
      { type: "diameter" },
    ],
    [
      "a datum system 'a | b'",
      { kind: "datum_system", datums: "a | b" },
      { datums: ["A", "B"], csys: "cs1" },
    ],
  ] as [string, Partial<PmiDraft>, object | null][])("%s", (_, patch, built) => {
    const item = buildItem(draft(patch), "x");
    if (built === null) expect(item).toBeNull();
    else expect(item).toMatchObject(built);
  });

  it("sizes a label of 10 × 5 mm at 32 × 16 px", () => {
    expect(labelSize({ width: 10, height: 5 })).toEqual({ width: 32, height: 16 });
  });
});
