/**
 * Starts, with each backend session, the selection sync and the viewport's
 * registration with the backend (capture requests and notices), fed from the
 * page's stores and the current viewport.
 */
import { registerSessionService, type BackendSession, useTabsStore } from "../session";
import { mainState, useMainStore } from "../store";
import { useInputRegistry, useSelectionStore, meshIndex } from "../selection";
import { ViewportRegistration } from "./capture";
import { currentViewport } from "./current";
import { SelectionSync, selectionItems, type ReportedItem } from "./selectionSync";
import { watchFields } from "../base/watchFields";

let sync: SelectionSync | null = null;

/** The running session's selection sync, settled before the assistant's context capture. */
export function selectionSync(): SelectionSync | null {
  return sync;
}

let registration: ViewportRegistration | null = null;

/** The running session's viewport registration, through which the assistant captures its context. */
export function viewportRegistration(): ViewportRegistration | null {
  return registration;
}

let indexed: { mesh: unknown; index: ReturnType<typeof meshIndex> } | null = null;

function bodyMeta(bodyId: string) {
  const shown = currentViewport()?.bodyMeta(bodyId);
  if (shown) return shown;
  const mesh = mainState().qovr;
  if (indexed?.mesh !== mesh) indexed = { mesh, index: meshIndex(mesh) };
  return indexed.index.meta.get(bodyId);
}

/** What an open sketch adds to the reported selection; the sketcher provides it. */
export interface SketchSelectionSource {
  /** The open sketch's selection as report items; none while no sketch is open. */
  items(): ReportedItem[];
  /** Calls `changed` whenever that selection may have changed; answers the unsubscribe. */
  subscribe(changed: () => void): () => void;
}

let sketchSource: SketchSelectionSource | null = null;

/** Sessions started after this report the sketch's selection with the viewport's. */
export function setSketchSelectionSource(source: SketchSelectionSource | null): void {
  sketchSource = source;
}

/** What is selected now, as the sync sends it: the viewport's picks, the sketch's, the browser's and the inputs'. */
export function currentSelectionItems(): ReturnType<typeof selectionItems> {
  return selectionItems({
    selection: useSelectionStore.getState().selection,
    meta: bodyMeta,
    workspace: mainState().workspace,
    sketch: sketchSource?.items() ?? [],
    selectedFeatureId: mainState().selectedFeatureId,
    inputs: Object.values(useInputRegistry.getState().inputs),
  });
}

/** Calls `changed` whenever what is selected may have changed; answers the unsubscribe. */
export function onSelectionItems(changed: () => void): () => void {
  const stops = [
    watchFields(useSelectionStore, ["selection"], () => changed()),
    watchFields(useMainStore, ["docId", "selectedFeatureId", "workspace", "qovr"], () => changed()),
    sketchSource?.subscribe(changed) ?? (() => {}),
    watchFields(useInputRegistry, ["inputs"], () => changed()),
  ];
  return () => stops.forEach((stop) => stop());
}

function startSync(session: BackendSession): () => void {
  const { client } = session;
  const started = new SelectionSync(client, {
    connected: () => client.status === "open",
    docId: () => mainState().docId,
    workspace: () => mainState().workspace,
    items: currentSelectionItems,
    revision: () => mainState().meshRevision,
    camera: () => currentViewport()?.getCameraState() ?? null,
  });
  sync = started;
  started.trigger();
  const stops = [
    watchFields(useSelectionStore, ["selection"], () => started.trigger()),
    watchFields(useMainStore, ["docId", "selectedFeatureId", "workspace", "qovr", "mesh"], () =>
      started.trigger(),
    ),
    sketchSource?.subscribe(() => started.trigger()) ?? (() => {}),
    watchFields(useInputRegistry, ["inputs"], () => started.trigger()),
    client.onReconnect(() => started.reconnected()),
    client.onOpen(() => started.trigger()),
  ];
  return () => {
    for (const stop of stops) stop();
    started.stop();
    if (sync === started) sync = null;
  };
}

function startCapture(session: BackendSession): () => void {
  const { client } = session;
  const started = new ViewportRegistration(client, {
    docId: () => mainState().docId,
    viewport: () => currentViewport(),
    revision: () => mainState().meshRevision,
    notice: (text) => mainState().toast("notice", text),
    flushSelection: () => sync?.flush() ?? Promise.resolve(),
    openHere: (docId) => useTabsStore.getState().tabs.some((tab) => tab.docId === docId),
  });
  registration = started;
  void started.attach();
  const stops = [
    watchFields(useMainStore, ["docId"], () => void started.attach()),
    client.onReconnect(() => void started.reconnected()),
  ];
  return () => {
    for (const stop of stops) stop();
    started.dispose();
    if (registration === started) registration = null;
  };
}

let installed = false;

export function installViewportLinks(): void {
  if (installed) return;
  installed = true;
  registerSessionService("selection", startSync);
  registerSessionService("capture", startCapture);
}
