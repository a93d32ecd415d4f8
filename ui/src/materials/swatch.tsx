/** A material's colour swatch: only a "#rrggbb" colour reaches the page's styles. */
import { COLOUR_RULE } from "./format";

export const DEFAULT_COLOUR = "#9ea7b3";

export function safeColour(colour: unknown): string {
  return typeof colour === "string" && COLOUR_RULE.test(colour) ? colour : DEFAULT_COLOUR;
}

export function Swatch({ colour, size = 14 }: { colour: unknown; size?: number }) {
  return (
    <span
      aria-hidden
      className="inline-block shrink-0 rounded-sm border border-hairline"
      style={{ width: size, height: size, background: safeColour(colour) }}
    />
  );
}
