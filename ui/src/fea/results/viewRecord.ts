// What the viewport draws for the results and mesh views: one record for the
// FEA layer, made from the shown result, the display settings and the
// extraction answers that still belong to them.

import type { FeaPieceView, FeaScene, FeaSurface, Rgb3 } from "../../viewport";
import type { FeaState } from "../feaStore";
import type { FeaResult, ResultPiece } from "../resultFile";
import { fraction, rgbOf, scaleColor, scaleStops, type Rgb } from "./colorScale";
import type { ShownResult } from "./shownResult";
import type { FlowDisplay, ResultViewState } from "./viewStore";

/** The surfaces above this many triangles get a coarse list for camera moves. */
export const LOD_TRIANGLES = 600_000;

export const DEFAULT_STOPS = ["#5b7fb4", "#4f9c8c", "#22c55e", "#f59e0b", "#ef4444"];

const EMPTY: FeaScene = { markers: [], emphasis: null, dim: false };

/** Colours per vertex of values over [lo, hi] with n bands. */
export function valueColors(
  values: ArrayLike<number>,
  lo: number,
  hi: number,
  stops: readonly Rgb[],
  bands: number,
) {
  const out = new Float32Array(3 * values.length);
  for (let i = 0; i < values.length; i++)
    out.set(scaleColor(stops, fraction(values[i], lo, hi), bands), 3 * i);
  return out;
}

const piece = (p: ResultPiece, colors: Float32Array | null, color: Rgb | null = null): FeaPieceView => ({
  positions: p.positions,
  indices: p.indices,
  colors,
  color,
});

/** The keys the view's extraction answers are checked against. */
export interface ViewKeys {
  section: string | null;
  iso: string | null;
  design: string | null;
  flowSlice: string | null;
  flowLines: string | null;
}

export interface ResultRecordInputs {
  shown: ShownResult;
  state: Pick<FeaState, "bands" | "isolines" | "animate" | "edges" | "iso" | "probes">;
  view: ResultViewState;
  keys: ViewKeys;
  flow: FlowDisplay;
  stopHex: readonly string[];
}

/** The results view's record. */
export function resultRecord({ shown, state, view, keys, stopHex }: ResultRecordInputs): FeaScene {
  const { result } = shown;
  const stops = scaleStops(stopHex, shown.inverted);
  const categorical = shown.categories !== null;
  const bands = categorical ? shown.categories!.length : state.bands;
  const worn = shown.wornNodes !== null;
  const edgeIndex = view.edges?.tris === result.tris ? view.edges.index : null;
  const structure = view.surface?.tris === result.tris ? view.surface.answer : null;
  const dispBox = !worn && shown.disp && view.dispBox?.data === shown.disp.data ? view.dispBox.boxes : null;
  const design = keys.design !== null && view.design?.key === keys.design ? view.design.value : null;
  const iso = !state.animate && keys.iso !== null && view.iso?.key === keys.iso ? view.iso.value : null;
  const section =
    !state.animate && keys.section !== null && view.section?.key === keys.section ? view.section.value : null;
  const surface: FeaSurface = {
    key: "result:" + shown.jobId,
    nodes: shown.wornNodes ?? result.nodes,
    tris: result.tris,
    field: { data: shown.field.data, components: shown.field.components, component: shown.comp },
    colormap: { lo: shown.lo, hi: shown.hi, bands, lines: state.isolines && !categorical, stops },
    disp: shown.disp,
    scale: shown.disp ? shown.scale : 0,
    animate: state.animate,
    edges: state.edges,
    edgeIndex,
    ghost: iso !== null || design !== null,
    lod: structure?.lod?.index ?? null,
    bvh: worn ? null : (structure?.bvh ?? null),
    dispBox,
  };
  const record: FeaScene = {
    ...EMPTY,
    surface,
    probes: state.probes.map((p) => p.point),
  };
  if (section) record.slice = piece(section, valueColors(section.values, shown.lo, shown.hi, stops, bands));
  if (design)
    record.iso =
      design.values.length > 0
        ? piece(design, valueColors(design.values, shown.lo, shown.hi, stops, bands))
        : piece(design, null, scaleColor(stops, 1, bands));
  else if (iso && state.iso !== null)
    record.iso = piece(iso, null, scaleColor(stops, state.iso, state.bands));
  const flowSlice =
    keys.flowSlice !== null && view.flowSlice?.key === keys.flowSlice ? view.flowSlice.value : null;
  const flowLines =
    keys.flowLines !== null && view.flowLines?.key === keys.flowLines ? view.flowLines.value : null;
  if (flowSlice || flowLines) {
    const plain = scaleStops(stopHex, false);
    record.flow = {
      slice: flowSlice
        ? piece(flowSlice, valueColors(flowSlice.values, flowSlice.range[0], flowSlice.range[1], plain, 0))
        : null,
      lines: flowLines
        ? {
            positions: flowLines.positions,
            colors: valueColors(flowLines.values, flowLines.range[0], flowLines.range[1], plain, 0),
          }
        : null,
    };
  }
  return record;
}

/** The mesh view's record: triangles coloured by region code (`regionHex`, by code) or by element quality. */
export function meshRecord(
  jobId: string,
  result: FeaResult,
  meshColors: FeaState["meshColors"],
  stopHex: readonly string[],
  regionHex: readonly string[],
): FeaScene {
  const stops = scaleStops(stopHex, false);
  const regionRgb = regionHex.map(rgbOf);
  const regionColor = (code: number): Rgb => regionRgb[code] ?? regionRgb[0] ?? [0.5, 0.5, 0.5];
  const triangles = result.tris.length / 3;
  const triColors = new Float32Array(3 * triangles);
  const regions = result.triFields.region_source;
  const byRegion = meshColors === "regions" && regions !== undefined;
  const quality = result.triFields.quality;
  for (let t = 0; t < triangles; t++) {
    const c: Rgb3 = byRegion ? regionColor(regions[t]) : scaleColor(stops, quality ? 1 - quality[t] : 0, 0);
    triColors.set(c, 3 * t);
  }
  const record: FeaScene = {
    ...EMPTY,
    surface: {
      key: "mesh:" + jobId,
      nodes: result.nodes,
      tris: result.tris,
      triColors,
      disp: null,
      scale: 0,
      animate: false,
      edges: false,
      ghost: false,
    },
  };
  if (byRegion && result.regions) {
    const { tris, source } = result.regions;
    const positions = new Float32Array(3 * tris.length);
    const colors = new Float32Array(3 * tris.length);
    for (let i = 0; i < tris.length; i++) {
      positions.set(result.nodes.subarray(3 * tris[i], 3 * tris[i] + 3), 3 * i);
      colors.set(regionColor(source[Math.floor(i / 3)]), 3 * i);
    }
    record.overlay = { positions, indices: Uint32Array.from(tris.keys()), colors, opacity: 0.3 };
  }
  return record;
}
