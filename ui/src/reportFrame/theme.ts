// The colours a report frame is drawn in. The frame cannot read the page's
// style sheet, so the page hands its current colours over as CSS variables.

export type FrameTheme = "light" | "dark";

/** The twelve named colours, light and dark. */
export const THEME_COLOURS: Record<string, Record<FrameTheme, string>> = {
  bg: { light: "#ffffff", dark: "#111827" },
  raised: { light: "#f3f4f6", dark: "#182131" },
  pressed: { light: "#e5e7eb", dark: "#273142" },
  fg: { light: "#030712", dark: "#f9fafb" },
  "fg-muted": { light: "#374151", dark: "#d1d5db" },
  "fg-subtle": { light: "#5b6472", dark: "#9ca3af" },
  hairline: { light: "#e5e7eb", dark: "#273142" },
  signal: { light: "#3b5a86", dark: "#a7bbdc" },
  selected: { light: "#e6ebf3", dark: "#243149" },
  danger: { light: "#b42318", dark: "#f97066" },
  success: { light: "#2f7a4a", dark: "#6fcf97" },
  warn: { light: "#a15c07", dark: "#fdb022" },
};

export const COLOUR_NAMES = Object.keys(THEME_COLOURS);

/** Chart series colours c1 to c6. */
export const SERIES_COLOURS: Record<FrameTheme, readonly string[]> = {
  light: ["#3b5a86", "#c2703d", "#4f8a5b", "#8a5a9e", "#b84a4a", "#6b7280"],
  dark: ["#a7bbdc", "#e0a274", "#86c193", "#c39bd3", "#e08a8a", "#9ca3af"],
};

/** The page's own variables are named with this prefix before the colour's name. */
export const PAGE_VARIABLE_PREFIX = "--q-";

// An override lands inside a style sheet: only characters that cannot end the
// declaration or the rule are taken.
const SAFE_COLOUR = /^[#(),.%\w -]+$/;

export function isSafeColour(value: string): boolean {
  return SAFE_COLOUR.test(value);
}

/** The named colours for a theme with the usable overrides applied. */
export function frameColours(
  theme: FrameTheme,
  vars: Readonly<Record<string, string>> = {},
): Record<string, string> {
  const colours: Record<string, string> = {};
  for (const name of COLOUR_NAMES) {
    const override = vars[name]?.trim();
    colours[name] = override && isSafeColour(override) ? override : THEME_COLOURS[name][theme];
  }
  return colours;
}

/** The page's current colours, read from its variables where they are set. */
export function pageColourVars(read: (variable: string) => string): Record<string, string> {
  const vars: Record<string, string> = {};
  for (const name of COLOUR_NAMES) {
    const value = read(PAGE_VARIABLE_PREFIX + name).trim();
    if (value) vars[name] = value;
  }
  return vars;
}
