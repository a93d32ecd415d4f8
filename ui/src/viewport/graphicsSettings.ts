/**
 * The user's graphics settings: two presets, the stored record under
 * "kelda.graphics" read field by field, and the store that applies a
 * lighter preset on software renderers unless the user chose otherwise.
 */
import { pageStorage } from "../base/storage";
import { createStore, type StoreApi } from "zustand/vanilla";

export type Tessellation = "coarse" | "standard" | "fine";
export type ToneMapping = "none" | "neutral" | "agx" | "aces";
export type PresetName = "quality" | "performance";

export interface GraphicsSettings {
  tessellation: Tessellation;
  maxPixelRatio: number;
  resolutionScale: number;
  aaAtRest: boolean;
  aaFrames: number;
  ao: boolean;
  aoIntensity: number;
  toneMapping: ToneMapping;
  exposure: number;
  realisticMaterials: boolean;
  envSize: 64 | 128 | 256;
}

export const GRAPHICS_KEY = "kelda.graphics";

export const GRAPHICS_PRESETS: Readonly<Record<PresetName, Readonly<GraphicsSettings>>> = Object.freeze({
  quality: Object.freeze({
    tessellation: "standard",
    maxPixelRatio: 0,
    resolutionScale: 1,
    aaAtRest: true,
    aaFrames: 24,
    ao: true,
    aoIntensity: 1,
    toneMapping: "neutral",
    exposure: 1,
    realisticMaterials: true,
    envSize: 256,
  }),
  performance: Object.freeze({
    tessellation: "coarse",
    maxPixelRatio: 1.5,
    resolutionScale: 1,
    aaAtRest: false,
    aaFrames: 16,
    ao: false,
    aoIntensity: 1,
    toneMapping: "neutral",
    exposure: 1,
    realisticMaterials: true,
    envSize: 64,
  }),
});

const TESSELLATIONS: readonly Tessellation[] = ["coarse", "standard", "fine"];
const TONE_MAPPINGS: readonly ToneMapping[] = ["none", "neutral", "agx", "aces"];
const ENV_SIZES = [64, 128, 256] as const;

const RANGES = {
  maxPixelRatio: [0, 4],
  resolutionScale: [0.5, 1],
  aaFrames: [4, 64],
  aoIntensity: [0, 2],
  exposure: [0.5, 2],
} as const;

/** The stored record, each field taken only when valid; null when absent or unreadable. */
export function parseGraphics(text: string | null | undefined): GraphicsSettings | null {
  if (text == null) return null;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const out: GraphicsSettings = { ...GRAPHICS_PRESETS.quality };
  for (const [key, [lo, hi]] of Object.entries(RANGES) as [
    keyof typeof RANGES,
    readonly [number, number],
  ][]) {
    const v = r[key];
    if (typeof v !== "number" || !Number.isFinite(v)) continue;
    const clamped = Math.min(hi, Math.max(lo, v));
    out[key] = key === "aaFrames" ? Math.round(clamped) : clamped;
  }
  for (const key of ["aaAtRest", "ao", "realisticMaterials"] as const)
    if (typeof r[key] === "boolean") out[key] = r[key] as boolean;
  if (TESSELLATIONS.includes(r.tessellation as Tessellation))
    out.tessellation = r.tessellation as Tessellation;
  if (TONE_MAPPINGS.includes(r.toneMapping as ToneMapping)) out.toneMapping = r.toneMapping as ToneMapping;
  if (ENV_SIZES.includes(r.envSize as 64)) out.envSize = r.envSize as 64 | 128 | 256;
  return out;
}

/** The preset every field of which equals the settings, else "custom". */
export function matchPreset(settings: GraphicsSettings): PresetName | "custom" {
  for (const name of ["quality", "performance"] as const) {
    const preset = GRAPHICS_PRESETS[name];
    if ((Object.keys(preset) as (keyof GraphicsSettings)[]).every((k) => preset[k] === settings[k]))
      return name;
  }
  return "custom";
}

const SOFTWARE_RENDERERS = /swiftshader|llvmpipe|softpipe|basic render|software/i;

export function isSoftwareRendererName(renderer: string): boolean {
  return SOFTWARE_RENDERERS.test(renderer);
}

/** Asks a scratch WebGL2 context which renderer draws; no document or no WebGL2 counts as hardware. */
export function detectSoftwareRenderer(): boolean {
  if (typeof document === "undefined") return false;
  try {
    const canvas = document.createElement("canvas");
    const gl = canvas.getContext("webgl2");
    if (!gl) return false;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = String(
      (info && gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) || gl.getParameter(gl.RENDERER) || "",
    );
    gl.getExtension("WEBGL_lose_context")?.loseContext();
    return isSoftwareRendererName(name);
  } catch {
    return false;
  }
}

export interface GraphicsState {
  settings: GraphicsSettings;
  saved: boolean;
  machinePreset: PresetName;
  set(partial: Partial<GraphicsSettings>): void;
  applyPreset(name: PresetName): void;
  reset(): void;
  setMachine(software: boolean): void;
}

/** Storage that is missing or throws is ignored. */
export interface SettingsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

function guarded(storage: SettingsStorage | null) {
  return {
    read(): string | null {
      try {
        return storage?.getItem(GRAPHICS_KEY) ?? null;
      } catch {
        return null;
      }
    },
    write(settings: GraphicsSettings) {
      try {
        storage?.setItem(GRAPHICS_KEY, JSON.stringify(settings));
      } catch {
        // Settings then live for this session only.
      }
    },
    remove() {
      try {
        storage?.removeItem(GRAPHICS_KEY);
      } catch {
        // Nothing stored to forget.
      }
    },
  };
}

export function createGraphicsStore(
  storage: SettingsStorage | null,
  software: () => boolean = detectSoftwareRenderer,
): StoreApi<GraphicsState> {
  const store = guarded(storage);
  const stored = parseGraphics(store.read());
  const machinePreset: PresetName = stored ? "quality" : software() ? "performance" : "quality";
  return createStore<GraphicsState>((setState, get) => ({
    settings: stored ?? { ...GRAPHICS_PRESETS[machinePreset] },
    saved: stored !== null,
    machinePreset,
    set(partial) {
      const settings = { ...get().settings, ...partial };
      store.write(settings);
      setState({ settings, saved: true });
    },
    applyPreset(name) {
      const settings = { ...GRAPHICS_PRESETS[name] };
      store.write(settings);
      setState({ settings, saved: true });
    },
    reset() {
      store.remove();
      setState({ settings: { ...GRAPHICS_PRESETS[get().machinePreset] }, saved: false });
    },
    setMachine(isSoftware) {
      const preset: PresetName = isSoftware ? "performance" : "quality";
      if (get().saved) setState({ machinePreset: preset });
      else setState({ machinePreset: preset, settings: { ...GRAPHICS_PRESETS[preset] } });
    },
  }));
}

let pageStore: StoreApi<GraphicsState> | null = null;

/** The page-wide graphics store, made on first use from local storage. */
export function graphicsStore(): StoreApi<GraphicsState> {
  if (!pageStore) {
    pageStore = createGraphicsStore(pageStorage());
  }
  return pageStore;
}
