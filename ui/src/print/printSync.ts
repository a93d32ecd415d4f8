// Keeps the page in step with the plate: the store's job, plate and part
// follow the document; the viewport shows the plate; the selected part's
// bodies are highlighted; the overhang check follows the placed parts.
import { registryState } from "../selection";
import { mainState } from "../store";
import { useSceneLayerStore } from "../viewport";
import { PlateFeed } from "./printFeed";
import { pagePrintViewport } from "./printHost";
import { printSession, type PlateView } from "./printSession";
import { printState } from "./printStore";

export const PART_LAYER = "am:part";

const layers = () => useSceneLayerStore.getState();
const feed = new PlateFeed({
  setBuildVolume: (v) => layers().setBuildVolume(v),
  setCopies: (c) => layers().setCopies(c),
  setPlateBodies: (ids) => layers().setPlateBodies(ids),
});

let lastPlaced: PlateView["placed"] | null = null;
let highlighted: string | null = null;

export const inPrint = () => mainState().workspace === "Print" && mainState().document !== null;

export function syncPrint(): void {
  const session = printSession();
  if (!inPrint()) {
    feed.clear(pagePrintViewport());
    if (highlighted !== null) registryState().setExtra(PART_LAYER, null);
    highlighted = null;
    lastPlaced = null;
    return;
  }
  const view = session.view();
  const state = printState();
  const plate = view.plate;
  const partId = plate?.parts.some((p) => p.id === state.partId) ? state.partId : null;
  const follow = {
    jobId: view.job?.id ?? null,
    plateId: plate?.id ?? null,
    partId,
  };
  if (follow.jobId !== state.jobId || follow.plateId !== state.plateId || follow.partId !== state.partId) {
    // The store follows; its subscription brings us back here.
    state.set(follow);
    return;
  }
  session.follow();
  feed.update(pagePrintViewport(), view, state.fitRequest);
  const part = view.placed.find((p) => p.id === partId);
  const key = part ? part.bodies.map((b) => b.meta.id).join("|") : null;
  if (key !== highlighted) {
    highlighted = key;
    registryState().setExtra(
      PART_LAYER,
      part
        ? [
            {
              refs: part.bodies.map((b) => ({ bodyId: b.meta.id, kind: "body" as const, name: b.meta.id })),
              style: "highlight",
            },
          ]
        : null,
    );
  }
  if (view.placed !== lastPlaced) {
    lastPlaced = view.placed;
    session.scheduleOverhangs();
  }
}

/** The part of the plate that owns a body, for a body picked in the viewport. */
export function partOfBody(bodyId: string): string | null {
  return (
    printSession()
      .view()
      .placed.find((p) => p.bodies.some((b) => b.meta.id === bodyId))?.id ?? null
  );
}
