/**
 * Keeps the backend told what is selected and where the camera rests: syncs
 * are debounced, run one after another, skipped when nothing changed, and the
 * camera is sent only once it has stopped moving.
 */
import { call, rpc, RPC_CODES, RpcError } from "../backend";
import type { CameraInfo } from "./controller";
import { topologyCodec, isConstruction, type BodyInfo, type PickRef } from "../selection";

export const SYNC_DELAY_MS = 150;
export const CAMERA_POLL_MS = 1000;

export interface SyncClient {
  request(method: string, params?: unknown, timeoutMs?: number): Promise<unknown>;
}

/** What a sync reads at the time it runs. */
export interface SyncSource {
  connected(): boolean;
  docId(): string | null;
  workspace(): string;
  items(): unknown[];
  /** The mesh revision; below 0 when unknown. */
  revision(): number;
  /** Null without a viewport. */
  camera(): CameraInfo | null;
}

const round = (v: number, step: number) => Math.round(v / step) * step;
const fixed = (values: number[], step: number) =>
  values.map((v) => round(v, step).toFixed(step < 0.1 ? 2 : 1)).join(",");

/** The camera rounded enough that a resting camera keeps one key. */
export function cameraKey(camera: CameraInfo | null): string {
  if (!camera) return "";
  return [
    camera.projection,
    fixed(camera.direction, 0.01),
    fixed(camera.up, 0.01),
    fixed(camera.target, 0.1),
    fixed([camera.distance], 0.1),
  ].join("|");
}

export class SelectionSync {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private poller: ReturnType<typeof setInterval> | null = null;
  private running: Promise<void> = Promise.resolve();
  private lastSent: string | null = null;
  private lastCameraSent = "";
  private previousPoll: string | null = null;
  private stopped = false;

  constructor(
    private readonly client: SyncClient,
    private readonly source: SyncSource,
  ) {
    this.poller = setInterval(() => this.pollCamera(), CAMERA_POLL_MS);
  }

  /** A selection, document, sketch, joint or input change, or the connection opening. */
  trigger() {
    if (this.stopped) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.enqueue();
    }, SYNC_DELAY_MS);
  }

  /** After a reconnect the backend knows nothing: send again. */
  reconnected() {
    this.lastSent = null;
    this.trigger();
  }

  /** Runs a sync now and waits for it. */
  flush(): Promise<void> {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    return this.enqueue();
  }

  stop() {
    this.stopped = true;
    if (this.timer !== null) clearTimeout(this.timer);
    if (this.poller !== null) clearInterval(this.poller);
    this.timer = this.poller = null;
  }

  private pollCamera() {
    const key = cameraKey(this.source.camera());
    const resting = key === this.previousPoll;
    this.previousPoll = key;
    if (resting && key !== this.lastCameraSent) this.trigger();
  }

  private enqueue(): Promise<void> {
    this.running = this.running.then(() => this.sync());
    return this.running;
  }

  private async sync() {
    if (this.stopped || !this.source.connected()) return;
    const docId = this.source.docId();
    if (!docId) return;
    const workspace = this.source.workspace();
    const items = this.source.items();
    const camera = this.source.camera();
    const key = cameraKey(camera);
    const sent = JSON.stringify([docId, workspace, items, key]);
    if (sent === this.lastSent) return;
    this.lastSent = sent;
    this.lastCameraSent = key;
    const revision = this.source.revision();
    const params: Record<string, unknown> = { doc_id: docId, items, workspace };
    if (revision >= 0) params.revision = revision;
    if (camera) params.camera = camera;
    try {
      await call(this.client, rpc.selection.set, params);
    } catch (error) {
      if (error instanceof RpcError && error.code === RPC_CODES.methodNotFound) {
        this.stop();
        return;
      }
      this.lastSent = null;
      this.lastCameraSent = "";
      // A lost connection is no failure of its own: the reconnect sends again.
      if (!(error instanceof RpcError && error.code === RPC_CODES.disconnected))
        console.error("selection.set failed", error);
    }
  }
}

export type ReportedItem =
  | { kind: "sketch_entity"; feature_id: string; role: string; source: "sketch" }
  | { kind: "sketch_dimension" | "sketch_constraint"; sketch_id: string; item_id: string; source: "sketch" };

/** The open sketch's selection in the form the backend's selection report takes. */
export function reportedSelection(
  sketchId: string,
  selection: readonly string[],
  items: readonly { id: string; kind: "constraint" | "dimension" }[],
): ReportedItem[] {
  return [
    ...selection.map((id): ReportedItem => ({
      kind: "sketch_entity",
      feature_id: sketchId,
      role: "entity:" + id,
      source: "sketch",
    })),
    ...items.map((it): ReportedItem => ({
      kind: it.kind === "dimension" ? "sketch_dimension" : "sketch_constraint",
      sketch_id: sketchId,
      item_id: it.id,
      source: "sketch",
    })),
  ];
}

/** What the items sent with a sync are built from. */
export interface ItemSources {
  selection: readonly PickRef[];
  meta(bodyId: string): BodyInfo | undefined;
  workspace: string;
  /** The open sketch's selection as its report items; none while no sketch is open. */
  sketch: readonly ReportedItem[];
  selectedFeatureId: string | null;
  inputs: readonly { id: string; refs: readonly PickRef[] }[];
}

type Item = Record<string, unknown> & { kind: string };

function itemKey(item: Item): string {
  if (item.kind === "feature") return "feature:" + String(item.feature_id);
  if (item.kind === "parameter") return "parameter:" + String(item.name);
  if (item.kind === "sketch_constraint" || item.kind === "sketch_dimension")
    return item.kind + ":" + String(item.sketch_id) + "/" + String(item.item_id);
  if (item.kind === "occurrence" || item.kind === "joint" || item.kind === "component")
    return item.kind + ":" + String(item.id);
  return item.kind + ":" + String(item.feature_id) + "/" + String(item.role);
}

/**
 * The items of a sync, each key once (the first wins): the viewport's picks as
 * topology references, the open sketch's entities and items, the browser's
 * feature, and each form input's picks.
 */
export function selectionItems(sources: ItemSources): Item[] {
  const items: Item[] = [];
  const keys = new Set<string>();
  const add = (item: Item) => {
    const key = itemKey(item);
    if (keys.has(key)) return;
    keys.add(key);
    items.push(item);
  };
  const addPick = (pick: PickRef, source: string, occurrenceItem: boolean) => {
    const meta = sources.meta(pick.bodyId);
    if (!meta) return;
    const occurrence = (meta as { occurrence_id?: string }).occurrence_id;
    const topo = topologyCodec.fromRef(pick, meta);
    if (topo) {
      const item: Item = { ...topo, body_id: pick.bodyId, source };
      if (occurrence) item.occurrence = occurrence;
      add(item);
    } else if (isConstruction(meta) && meta.feature_id) {
      add({ kind: "feature", feature_id: meta.feature_id, source });
    }
    if (occurrenceItem && occurrence && sources.workspace === "Assembly")
      add({ kind: "occurrence", id: occurrence, source });
  };
  for (const pick of sources.selection) addPick(pick, "viewport", true);
  for (const item of sources.sketch) add(item);
  if (sources.selectedFeatureId)
    add({ kind: "feature", feature_id: sources.selectedFeatureId, source: "browser" });
  for (const input of sources.inputs) for (const pick of input.refs) addPick(pick, "tool:" + input.id, false);
  return items;
}
