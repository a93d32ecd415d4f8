import { describe, expect, it } from "vitest";
import { CAD_GLYPHS } from "./cad";
import { GENERAL_GLYPHS } from "./general";
import { fallbackLetters, glyphKind, iconNames } from "./names";

describe("icon names", () => {
  it.each([
    ["undo", "general"],
    ["import_mesh", "general"],
    ["extrude", "cad"],
    ["pattern_sketch", "cad"],
    ["gusset_plate", "letters"],
    ["constructor", "letters"], // an Object.prototype member is no glyph
  ])("%s has a %s glyph", (name, kind) => {
    expect(glyphKind(name)).toBe(kind);
  });

  it("a name without a glyph shows its first two letters in upper case", () => {
    expect(fallbackLetters("gusset_plate")).toBe("GU");
    expect(fallbackLetters("x")).toBe("X");
  });

  it("names that share a glyph share it", () => {
    expect(GENERAL_GLYPHS.import_iges).toBe(GENERAL_GLYPHS.import_step);
    expect(GENERAL_GLYPHS.import_mesh).toBe(GENERAL_GLYPHS.import_step);
    expect(GENERAL_GLYPHS.form_box).toBe(GENERAL_GLYPHS.component);
    expect(GENERAL_GLYPHS.route_new).toBe(GENERAL_GLYPHS.route);
    expect(CAD_GLYPHS.connector_spring).toBe(CAD_GLYPHS.compression_spring);
    expect(CAD_GLYPHS.show_mesh).toBe(CAD_GLYPHS.mesh);
    expect(CAD_GLYPHS.overhangs).toBe(CAD_GLYPHS.overhang);
    expect(new Set(iconNames()).size).toBe(iconNames().length);
  });

  it("every CAD glyph stays on the 20 × 20 box", () => {
    for (const [name, d] of Object.entries(CAD_GLYPHS)) {
      expect(d, name).toMatch(/^M/);
      expect(d, name).not.toMatch(/NaN|undefined/);
      // Absolute coordinates after M and L commands stay within the view box.
      for (const [, x, y] of d.matchAll(/[ML](-?[\d.]+)[ ,](-?[\d.]+)/g)) {
        expect(Number(x), name).toBeGreaterThanOrEqual(-0.5);
        expect(Number(x), name).toBeLessThanOrEqual(20.5);
        expect(Number(y), name).toBeGreaterThanOrEqual(-0.5);
        expect(Number(y), name).toBeLessThanOrEqual(20.5);
      }
    }
  });
});
