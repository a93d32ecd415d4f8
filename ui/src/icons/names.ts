// Which glyph an icon name gets, without React, so the rule is testable.
import { CAD_GLYPHS } from "./cad";
import { GENERAL_GLYPHS } from "./general";

export type GlyphKind = "general" | "cad" | "letters";

export function glyphKind(name: string): GlyphKind {
  if (Object.hasOwn(GENERAL_GLYPHS, name)) return "general";
  if (Object.hasOwn(CAD_GLYPHS, name)) return "cad";
  return "letters";
}

/** A name without a glyph shows its first two letters in upper case. */
export function fallbackLetters(name: string): string {
  return name.slice(0, 2).toUpperCase();
}

export function iconNames(): string[] {
  return [...Object.keys(GENERAL_GLYPHS), ...Object.keys(CAD_GLYPHS)];
}
