/**
 * The viewport's colour roles. Each has a built-in default and a CSS variable
 * through which the page theme sets it; the theme refresh reads them back.
 */
import { Color } from "three";
import type { CubeTheme } from "./viewCube";

export const COLOR_ROLES = {
  background: ["--cad-viewport-bg", "#182131"],
  edge: ["--cad-edge", "#030712"],
  hover: ["--cad-hover", "#7fc4ff"],
  selected: ["--cad-selected", "#2f8cff"],
  highlight: ["--cad-highlight", "#ffa726"],
  tool: ["--cad-tool", "#22c55e"],
  toolDim: ["--cad-tool-dim", "#7fbf96"],
  emphasis: ["--cad-emphasis", "#ffe14d"],
  grid: ["--cad-grid", "#8a93a0"],
  previewNew: ["--cad-preview-new", "#5aa0ff"],
  previewCut: ["--cad-preview-cut", "#ff4d4d"],
  previewIntersect: ["--cad-preview-intersect", "#ffb020"],
  diffAdded: ["--cad-diff-added", "#22c55e"],
  diffRemoved: ["--cad-diff-removed", "#ef4444"],
  draftPositive: ["--cad-draft-positive", "#22c55e"],
  draftNegative: ["--cad-draft-negative", "#ef4444"],
  draftVertical: ["--cad-draft-vertical", "#f59e0b"],
  mapLow: ["--cad-map-low", "#ef4444"],
  mapOk: ["--cad-map-ok", "#22c55e"],
  mapHigh: ["--cad-map-high", "#f59e0b"],
  mapNone: ["--cad-map-none", "#8a93a0"],
  fea0: ["--cad-fea-0", "#5b7fb4"],
  fea1: ["--cad-fea-1", "#4f9c8c"],
  fea2: ["--cad-fea-2", "#22c55e"],
  fea3: ["--cad-fea-3", "#f59e0b"],
  fea4: ["--cad-fea-4", "#ef4444"],
  feaSupport: ["--cad-fea-support", "#5b7fb4"],
  feaLoad: ["--cad-fea-load", "#ef4444"],
  feaThermal: ["--cad-fea-thermal", "#f59e0b"],
  feaContact: ["--cad-fea-contact", "#22c55e"],
  feaMesh: ["--cad-fea-mesh", "#030712"],
  feaAxis1: ["--cad-axis-x", "#ef4444"],
  feaAxis2: ["--cad-axis-y", "#22c55e"],
  feaAxis3: ["--cad-axis-z", "#3b82f6"],
  zebraDark: ["--cad-zebra-dark", "#111111"],
  zebraLight: ["--cad-zebra-light", "#f5f5f5"],
} as const;

export type ColorRole = keyof typeof COLOR_ROLES;
export type ViewportColors = Record<ColorRole, Color>;

export const CUBE_VARIABLES = {
  face: "--cad-cube-face",
  text: "--cad-cube-text",
  edge: "--cad-cube-edge",
  hover: "--cad-cube-hover",
  axisX: "--cad-axis-x",
  axisY: "--cad-axis-y",
  axisZ: "--cad-axis-z",
} as const;

export function defaultColors(): ViewportColors {
  const out = {} as ViewportColors;
  for (const [role, [, fallback]] of Object.entries(COLOR_ROLES))
    out[role as ColorRole] = new Color(fallback);
  return out;
}

/** 0.55 on a light background (HSL lightness above 0.5), else 1: darkens wireframe edges. */
export function wireShade(background: Color): number {
  const hsl = { h: 0, s: 0, l: 0 };
  background.getHSL(hsl);
  return hsl.l > 0.5 ? 0.55 : 1;
}

export function hexOf(color: Color): string {
  return "#" + color.getHexString();
}

/**
 * Resolves CSS variables to colours by styling a hidden element with each and
 * painting its computed colour into a 1 x 1 canvas, so every CSS colour form
 * (colour mixes included) comes back as sRGB bytes. Unresolved variables are
 * left out of the answer.
 */
export function resolveCssColors(variables: readonly string[], root: HTMLElement): Map<string, Color> {
  const out = new Map<string, Color>();
  const doc = root.ownerDocument;
  const probe = doc.createElement("span");
  probe.style.cssText = "position:absolute;width:0;height:0;visibility:hidden;pointer-events:none";
  root.appendChild(probe);
  const canvas = doc.createElement("canvas");
  canvas.width = canvas.height = 1;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  try {
    for (const name of variables) {
      probe.style.color = "";
      probe.style.color = `var(${name})`;
      const value = getComputedStyle(probe).getPropertyValue(name).trim();
      if (!value || !ctx) continue;
      const computed = getComputedStyle(probe).color;
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = "#000";
      ctx.fillStyle = computed;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
      out.set(name, new Color().setRGB(r / 255, g / 255, b / 255, "srgb"));
    }
  } finally {
    probe.remove();
  }
  return out;
}

/**
 * Reads the theme's colour variables into the colours (a role whose variable
 * does not resolve keeps its colour); answers the view cube's theme when all
 * seven of its variables resolve.
 */
export function readTheme(root: HTMLElement, colors: ViewportColors): CubeTheme | null {
  const names = Object.values(COLOR_ROLES).map(([v]) => v);
  const resolved = resolveCssColors([...names, ...Object.values(CUBE_VARIABLES)], root);
  for (const [role, [variable]] of Object.entries(COLOR_ROLES)) {
    const c = resolved.get(variable);
    if (c) colors[role as ColorRole].copy(c);
  }
  const cube = Object.values(CUBE_VARIABLES).map((v) => resolved.get(v));
  if (!cube.every(Boolean)) return null;
  const [face, text, edge, hover, x, y, z] = cube as Color[];
  return { face, text, edge, hover, axes: [x, y, z] };
}

/** WCAG's relative luminance of a colour, from its sRGB components. */
export function relativeLuminance(color: Color): number {
  const srgb = color.clone().convertLinearToSRGB();
  const linear = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(srgb.r) + 0.7152 * linear(srgb.g) + 0.0722 * linear(srgb.b);
}

/** WCAG's contrast ratio of two colours, 1 to 21. */
export function contrastRatio(a: Color, b: Color): number {
  const [hi, lo] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** Text needs this contrast to its ground to be read comfortably. */
export const READABLE_CONTRAST = 4.5;

/** The ink for text on a ground: the theme's own when it reads well there, else black or white. */
export function readableInk(ground: Color, ink: Color): Color {
  if (contrastRatio(ground, ink) >= READABLE_CONTRAST) return ink;
  const black = new Color(0, 0, 0);
  const white = new Color(1, 1, 1);
  return contrastRatio(ground, black) >= contrastRatio(ground, white) ? black : white;
}
