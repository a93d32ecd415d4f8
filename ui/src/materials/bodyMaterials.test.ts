import { describe, expect, it } from "vitest";
import { bodyColours, materialOfBodies } from "./bodyMaterials";
import type { BodyMaterials } from "./materialStore";

const answer: BodyMaterials = {
  bodies: { a: "builtin:s235", b: "builtin:s235", c: "user:pa6", d: "__proto__", e: "user:bad" },
  materials: {
    "builtin:s235": { name: "S235", full_designation: "Steel S235JR", color: "#8a9099" },
    "user:pa6": { name: "PA6", color: "red" },
    "user:bad": { name: "Bad", color: "#12345" },
  },
  default: { full_designation: "Steel S355J2", color: "#7d848c" },
};

describe("body materials", () => {
  it.each<[string[], string, string | null, string | undefined]>([
    [["a", "b"], "material", "builtin:s235", "Steel S235JR"],
    [["a", "c"], "mixed", null, undefined],
    [["z"], "default", null, "Steel S355J2"],
    [["d"], "default", null, "Steel S355J2"],
    [[], "none", null, undefined],
  ])("bodies %j are %s", (bodies, kind, id, designation) => {
    const found = materialOfBodies(answer, bodies);
    expect([found.kind, found.id, found.shown.full_designation]).toEqual([kind, id, designation]);
  });

  it("claims nothing without an answer", () => {
    expect(materialOfBodies(null, ["a"]).kind).toBe("none");
  });

  it("colours only bodies whose material has a #rrggbb colour", () => {
    expect([...bodyColours(answer)]).toEqual([
      ["a", "#8a9099"],
      ["b", "#8a9099"],
    ]);
  });
});
