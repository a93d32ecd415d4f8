// The bridge between the selection stores and a viewport: while an input is
// armed, the viewport picks only what that input accepts and hands the picks
// to it. Selections made elsewhere (the browser tree, the assistant) feed the
// armed input too, through the feed, which is installed once for the page so
// that it works whether or not a viewport is shown. The viewport side is the
// small surface below, which the viewport controller provides.

import { highlightSets, registryState, useInputRegistry, type InputEntry } from "./inputRegistry";
import { selectionState, useSelectionStore } from "./selectionStore";
import { pickFilter, type PickFilter } from "./targets";
import { pickKey, type HighlightLayer, type PickMode, type PickRef, type Point3 } from "./types";
import { watchFields } from "../base/watchFields";

export type PickHandler = (pick: PickRef | null, mode: PickMode, point: Point3 | null) => void;

export interface PickSurface {
  setPickFilter(filter: PickFilter | null): void;
  setPickHandler(handler: PickHandler | null): void;
  setHighlightSets(sets: HighlightLayer[]): void;
  /** The canvas, which carries the armed input's id as data-active-input. */
  canvas?: { dataset: Record<string, string | undefined> } | null;
}

export interface ClickModifiers {
  ctrl?: boolean;
  meta?: boolean;
  shift?: boolean;
}

export function clickMode(modifiers: ClickModifiers): PickMode {
  if (modifiers.ctrl || modifiers.meta) return "toggle";
  if (modifiers.shift) return "add";
  return "replace";
}

/**
 * A viewport click: to the armed input's handler when there is one (with the
 * point for face picks), else into the selection. An empty click clears the
 * selection only without modifiers.
 */
export function routeClick(
  handler: PickHandler | null,
  pick: PickRef | null,
  modifiers: ClickModifiers,
  point: Point3 | null = null,
): void {
  const mode = clickMode(modifiers);
  if (handler) {
    handler(pick, mode, pick?.kind === "face" ? point : null);
    return;
  }
  selectionState().select(pick, mode);
}

function armedEntry(): InputEntry | undefined {
  const { active, inputs } = registryState();
  return active !== null ? inputs[active] : undefined;
}

/** Installs the bridge for one viewport; the answer removes it. */
export function installSelectionBridge(surface: PickSurface): () => void {
  let armedId: string | null = null;
  let armedKinds = "";
  let armedBodies: InputEntry["acceptsBody"] = undefined;

  const syncRegistry = () => {
    const entry = armedEntry();
    const id = entry?.id ?? null;
    const kinds = entry ? JSON.stringify(entry.kinds) : "";
    if (id !== armedId || kinds !== armedKinds || entry?.acceptsBody !== armedBodies) {
      armedId = id;
      armedKinds = kinds;
      armedBodies = entry?.acceptsBody;
      surface.setPickFilter(entry ? pickFilter(entry.kinds, entry.acceptsBody) : null);
      surface.setPickHandler(
        entry
          ? (pick, mode, point) => {
              const current = armedEntry();
              if (current?.id === id) current.onPick(pick, mode, point);
            }
          : null,
      );
      if (surface.canvas) surface.canvas.dataset.activeInput = id ?? "";
    }
    surface.setHighlightSets(highlightSets(registryState()));
  };

  syncRegistry();
  const offRegistry = useInputRegistry.subscribe(syncRegistry);
  return () => {
    offRegistry();
    surface.setPickFilter(null);
    surface.setPickHandler(null);
    surface.setHighlightSets([]);
    if (surface.canvas) surface.canvas.dataset.activeInput = "";
  };
}

/**
 * While an input is armed, picks that enter the selection go to it (mode
 * "add") and the selection is emptied again. Installed once; the answer
 * removes it.
 */
export function installSelectionFeed(): () => void {
  return watchFields(useSelectionStore, ["selection"], (state, prev) => {
    const entry = armedEntry();
    if (!entry || state.selection.length === 0) return;
    const before = new Set(prev.selection.map(pickKey));
    const added = state.selection.filter((pick) => !before.has(pickKey(pick)));
    // A single-pick input disarms on its first value: only the last pick is meant.
    const delivered = entry.single && added.length > 1 ? added.slice(-1) : added;
    for (const pick of delivered) entry.onPick(pick, "add", null);
    selectionState().clear();
  });
}
