// Keeps the results and mesh views in step with the page: the result loaded
// on entering a view, the extraction requests the display needs (each answer
// kept only while its inputs still hold), the frames played, and the record
// the viewport's FEA layer draws.

import { mainState, useMainStore } from "../../store";
import { currentViewport, sectionPlane, useSceneLayerStore, useSectionStore } from "../../viewport";
import { feaHost } from "../feaHost";
import { feaState, useFeaStore, type FeaState, type JobRecord } from "../feaStore";
import { setExtractClient } from "../jobCalls";
import { jobShown } from "../jobs";
import { loadResult } from "../loadResult";
import type { FeaResult } from "../resultFile";
import { ExtractClient, NOTHING, type Nothing } from "../extract/extractClient";
import { liveParts, useLiveDesign } from "../topology/liveDesign";
import { regionHex } from "../topology/regions";
import { FRAME_MS, framesOf, nextFrame } from "./frames";
import { shownResult, summaryOf, type ShownResult } from "./shownResult";
import { DEFAULT_STOPS, LOD_TRIANGLES, meshRecord, resultRecord, type ViewKeys } from "./viewRecord";
import {
  initialResultView,
  useFlowDisplay,
  useResultView,
  type Answered,
  type ResultViewState,
} from "./viewStore";
import { watchFields } from "../../base/watchFields";

export const VIEW_TEXTS = {
  section: (error: string) => "Section: " + error,
  iso: (error: string) => "Iso-surface: " + error,
  design: (error: string) => "Design: " + error,
  flowSlice: (error: string) => "Flow slice: " + error,
  lines: (error: string) => "Streamlines: " + error,
  edgesFailed: "FEA edges failed",
  surfaceFailed: "FEA surface LOD / BVH failed",
  dispFailed: "FEA displacement bounds failed",
} as const;

type Loaded = { result: FeaResult; source: { kind: "local" | "sidecar"; url: string } };

/** The job the view shows: the solve job for results; for the mesh view the mesh job's, else the solve job's. */
export function viewedJob(state: Pick<FeaState, "studyId" | "view" | "jobs" | "current">): JobRecord | null {
  if (state.studyId === null) return null;
  if (state.view === "mesh")
    return jobShown(state, state.studyId, "mesh") ?? jobShown(state, state.studyId, "solve");
  return jobShown(state, state.studyId, "solve");
}

export function readyResult(state: Pick<FeaState, "results">, job: JobRecord | null): Loaded | null {
  const entry = job ? state.results.get(job.job_id) : undefined;
  return entry?.state === "ready" ? entry : null;
}

let lastShown: { inputs: unknown[]; shown: ShownResult | null } | null = null;

/** The shown result of the results view now, made again only when what it reads changed. */
export function currentShown(state: FeaState = feaState()): ShownResult | null {
  if (state.view !== "results") return null;
  const job = viewedJob(state);
  const loaded = readyResult(state, job);
  if (!job || !loaded) return null;
  const inputs = [
    job.job_id,
    loaded,
    state.field,
    state.component,
    state.frame,
    state.range,
    state.invert,
    state.deform,
    state.worn,
  ];
  if (lastShown && lastShown.inputs.every((v, i) => v === inputs[i])) return lastShown.shown;
  const shown = shownResult(job, loaded, state);
  lastShown = { inputs, shown };
  return shown;
}

/** The colour roles fea0..fea4 of the viewport's theme. */
function stopHex(): string[] {
  const colors = currentViewport()?.themeColors();
  return DEFAULT_STOPS.map((fallback, i) => colors?.["fea" + i] ?? fallback);
}

const stringKey = (parts: unknown[]) => JSON.stringify(parts);

/** The section plane of the open document, as origin and normal; null without a cut. */
function currentSection(): { origin: number[]; normal: number[] } | null {
  const docId = mainState().docId;
  const cut = docId ? useSectionStore.getState().sections[docId] : null;
  const plane = cut ? sectionPlane(cut) : null;
  return plane && { origin: [...plane.origin], normal: [...plane.normal] };
}

/** The inputs of each extraction the view wants now, or null where it wants none. */
export function viewKeys(shown: ShownResult | null, state: FeaState, section = currentSection()): ViewKeys {
  const none: ViewKeys = { section: null, iso: null, design: null, flowSlice: null, flowLines: null };
  if (!shown) return none;
  const topology = shown.result.header.analysis === "topology";
  const common = [shown.jobId, shown.name, shown.comp, shown.dispName, shown.disp ? shown.scale : 0];
  const flow = useFlowDisplay.getState();
  const hasGrid = shown.cfd && shown.source.kind === "local" && shown.result.cfd?.velocity != null;
  return {
    section:
      section && !shown.cfd && !state.animate ? stringKey([...common, section.origin, section.normal]) : null,
    iso:
      state.iso !== null && !topology && !shown.cfd && !state.animate
        ? stringKey([...common, shown.lo + state.iso * (shown.hi - shown.lo)])
        : null,
    design: typeof state.design === "number" ? stringKey([...common, state.design]) : null,
    flowSlice: hasGrid && flow.slice ? stringKey([shown.jobId, flow.slice]) : null,
    flowLines: hasGrid && flow.lines ? stringKey([shown.jobId, flow.lines]) : null,
  };
}

/** The box of a result's nodes. */
function nodeBox(nodes: Float32Array): { lo: number[]; hi: number[] } {
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < nodes.length; i += 3)
    for (let c = 0; c < 3; c++) {
      lo[c] = Math.min(lo[c], nodes[i + c]);
      hi[c] = Math.max(hi[c], nodes[i + c]);
    }
  return { lo, hi };
}

export interface ResultsFeed {
  client: ExtractClient;
  /** Recomputes the view now (the feed batches store changes into one refresh). */
  refresh(): void;
  stop(): void;
}

/**
 * Starts the results view's feed with its extraction client; `client` lets
 * tests give one of their own.
 */
export function startResultsFeed(client: ExtractClient = new ExtractClient()): ResultsFeed {
  const releaseClient = setExtractClient(client);
  /** The inputs of each request in flight, so one request per input set. */
  const asked = new Map<string, unknown>();
  const put = (patch: Partial<ResultViewState>) => useResultView.setState(patch);

  /** Asks once per input; the answer is kept only while the view still wants those inputs. */
  function request<T>(
    name: keyof ViewKeys,
    key: string,
    run: () => Promise<T | Nothing>,
    store: (value: Answered<T>) => void,
    fail: (error: string) => string,
  ) {
    if (asked.get(name) === key) return;
    asked.set(name, key);
    run().then(
      (value) => {
        if (asked.get(name) === key) asked.delete(name);
        if (value === NOTHING) return;
        if (viewKeys(currentShown(), feaState())[name] === key) store({ key, value });
      },
      (error: unknown) => {
        if (asked.get(name) === key) asked.delete(name);
        // The error's string form: a worker's text reads "Error: " + the text.
        if (viewKeys(currentShown(), feaState())[name] === key) feaHost().toast("error", fail(String(error)));
      },
    );
  }

  function requests(shown: ShownResult, state: FeaState) {
    const view = useResultView.getState();
    const { result } = shown;
    const tris = result.tris;
    if (state.edges && view.edges?.tris !== tris && asked.get("edges") !== tris) {
      asked.set("edges", tris);
      client.edges(tris, result.nodes.length / 3).then(
        (index) => {
          if (index !== NOTHING && currentShown()?.result.tris === tris) put({ edges: { tris, index } });
        },
        (error: unknown) => console.warn(VIEW_TEXTS.edgesFailed, error),
      );
    }
    if (view.surface?.tris !== tris && asked.get("surface") !== tris) {
      asked.set("surface", tris);
      client.surface(result.nodes, tris, result.triFace, tris.length / 3 > LOD_TRIANGLES).then(
        (answer) => {
          if (answer !== NOTHING && currentShown()?.result.tris === tris) {
            put({ surface: { tris, answer }, dispBox: null });
            refresh();
          }
        },
        (error: unknown) => console.warn(VIEW_TEXTS.surfaceFailed, error),
      );
    }
    const disp = shown.disp;
    const structure = view.surface?.tris === tris ? view.surface.answer : null;
    if (disp && structure && view.dispBox?.data !== disp.data && asked.get("disp") !== disp.data) {
      asked.set("disp", disp.data);
      client.disp(structure.id, disp.data, disp.components).then(
        (boxes) => {
          if (boxes !== NOTHING && currentShown()?.disp?.data === disp.data)
            put({ dispBox: { data: disp.data, boxes } });
        },
        (error: unknown) => console.warn(VIEW_TEXTS.dispFailed, error),
      );
    }
    const keys = viewKeys(shown, state);
    const common = {
      source: shown.source,
      field: shown.name,
      component: shown.comp,
      disp: shown.disp ? shown.dispName : null,
      scale: shown.disp ? shown.scale : 0,
    };
    const section = currentSection();
    if (keys.section !== null && section && view.section?.key !== keys.section)
      request(
        "section",
        keys.section,
        () => client.piece({ what: "slice", ...common, origin: section.origin, normal: section.normal }),
        (section) => put({ section }),
        VIEW_TEXTS.section,
      );
    if (keys.iso !== null && state.iso !== null && view.iso?.key !== keys.iso)
      request(
        "iso",
        keys.iso,
        () => client.piece({ what: "iso", ...common, level: shown.lo + state.iso! * (shown.hi - shown.lo) }),
        (iso) => put({ iso }),
        VIEW_TEXTS.iso,
      );
    if (keys.design !== null && view.design?.key !== keys.design)
      request(
        "design",
        keys.design,
        () =>
          client.design({
            source: shown.source,
            level: state.design as number,
            field: shown.name,
            component: shown.comp,
            disp: common.disp,
            scale: common.scale,
          }),
        (design) => put({ design }),
        VIEW_TEXTS.design,
      );
    const flow = useFlowDisplay.getState();
    const q = asRecordNumber(result.header.reference, "q") ?? 1;
    if (keys.flowSlice !== null && flow.slice && view.flowSlice?.key !== keys.flowSlice) {
      const slice = flow.slice;
      request(
        "flowSlice",
        keys.flowSlice,
        () => client.flow({ what: "slice", url: shown.source.url, ...slice, q }),
        (flowSlice) => {
          put({ flowSlice });
          useFlowDisplay.setState({ sliceRange: flowSlice.value.range });
        },
        VIEW_TEXTS.flowSlice,
      );
    }
    if (keys.flowLines !== null && flow.lines && view.flowLines?.key !== keys.flowLines) {
      const lines = flow.lines;
      request(
        "flowLines",
        keys.flowLines,
        () => client.flow({ what: "lines", url: shown.source.url, ...lines, body: nodeBox(result.nodes) }),
        (flowLines) => {
          put({ flowLines });
          useFlowDisplay.setState({ lineRange: flowLines.value.range, lineCount: flowLines.value.lines });
        },
        VIEW_TEXTS.lines,
      );
    }
  }

  let loadedFor: string | null = null;
  /** What the last record was made from: the same inputs draw the same record. */
  let drawn: unknown[] = [];
  const draw = (
    inputs: unknown[],
    make: () => Parameters<ReturnType<typeof useSceneLayerStore.getState>["setFea"]>[0],
  ) => {
    if (inputs.length === drawn.length && inputs.every((v, i) => v === drawn[i])) return;
    drawn = inputs;
    useSceneLayerStore.getState().setFea(make());
  };
  const NOTHING_DRAWN = { markers: [], emphasis: null, dim: false };

  function refresh() {
    const main = mainState();
    const state = feaState();
    const inView = main.workspace === "FEA" && (state.view === "results" || state.view === "mesh");
    if (!inView) {
      loadedFor = null;
      drawn = [];
      return;
    }
    const job = viewedJob(state);
    const mark = job ? state.view + ":" + job.job_id : null;
    if (job && mark !== loadedFor) {
      loadedFor = mark;
      void loadResult(job, client);
    }
    const loaded = readyResult(state, job);
    const stopsNow = stopHex();
    // A running optimisation's live design takes the place of the result.
    const live = state.view === "results" ? useLiveDesign.getState().shown : null;
    if (live) {
      draw(["live", live, state.bands, ...stopsNow], () => ({
        ...NOTHING_DRAWN,
        ...liveParts(live, stopsNow, state.bands),
      }));
      return;
    }
    if (!job || !loaded) {
      draw(["none"], () => NOTHING_DRAWN);
      return;
    }
    if (state.view === "mesh") {
      const regions = regionHex(currentViewport()?.themeColors());
      draw(["mesh", job.job_id, loaded, state.meshColors, ...stopsNow, ...regions], () =>
        meshRecord(job.job_id, loaded.result, state.meshColors, stopsNow, regions),
      );
      return;
    }
    const shown = currentShown(state);
    if (!shown) {
      draw(["none"], () => NOTHING_DRAWN);
      return;
    }
    requests(shown, state);
    const keys = viewKeys(shown, state);
    const view = useResultView.getState();
    const flow = useFlowDisplay.getState();
    draw(
      [
        shown,
        state.bands,
        state.isolines,
        state.animate,
        state.edges,
        state.iso,
        state.probes,
        view,
        flow,
        ...Object.values(keys),
        ...stopsNow,
      ],
      () => resultRecord({ shown, state, view, keys, flow, stopHex: stopsNow }),
    );
  }

  let queued = false;
  const schedule = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      refresh();
    });
  };

  // Frames advance while playing.
  let player: ReturnType<typeof setInterval> | null = null;
  const follow = (state: FeaState) => {
    const play = state.playing && state.view === "results" && mainState().workspace === "FEA";
    if (play && !player)
      player = setInterval(() => {
        const s = feaState();
        const count = framesOf(summaryOf(viewedJob(s))).length;
        s.set({ frame: nextFrame(s.frame, count) });
      }, FRAME_MS);
    else if (!play && player) {
      clearInterval(player);
      player = null;
    }
  };

  const stops = [
    useFeaStore.subscribe((state, before) => {
      if (state.view !== before.view && before.view === "results" && state.playing)
        state.set({ playing: false });
      follow(state);
      schedule();
    }),
    watchFields(useMainStore, ["workspace", "docId"], (s, b) => {
      if (s.workspace !== "FEA" && feaState().playing) feaState().set({ playing: false });
      if (s.docId !== b.docId) useResultView.setState(initialResultView());
      schedule();
    }),
    useSectionStore.subscribe(schedule),
    useResultView.subscribe(schedule),
    useFlowDisplay.subscribe(schedule),
    useLiveDesign.subscribe(schedule),
  ];
  schedule();
  return {
    client,
    refresh,
    stop() {
      stops.forEach((stop) => stop());
      if (player) clearInterval(player);
      releaseClient();
      client.dispose();
      useResultView.setState(initialResultView());
      lastShown = null;
    },
  };
}

function asRecordNumber(value: unknown, key: string): number | null {
  const v = value !== null && typeof value === "object" ? (value as Record<string, unknown>)[key] : undefined;
  return typeof v === "number" && Number.isFinite(v) && v !== 0 ? v : null;
}
