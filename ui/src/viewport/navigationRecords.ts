// The viewport's navigation bar: fitting, zoom steps, the previous view and
// the projection act on the camera, so the viewport provides them while it
// exists; the section cut, the display style and hidden edges are page-wide
// switches in the section store and work without it.
import { currentViewport } from "./current";
import { useSectionStore, type SectionCut } from "./sectionStore";
import type { DisplayStyle } from "./bodyView";
import { selectionState } from "../selection";
import { mainState } from "../session";
import { provided } from "../registry/commands";
import { hintWithKeys } from "../registry/keyboard";
import type { Command, KeyBinding } from "../registry/commandTypes";

export const NAVIGATION_TEXTS = {
  bar: "View navigation",
  displayStyle: "Display style",
  styleTip: (label: string) => "Display style: " + label,
  hiddenEdgesOff: "Hidden edges (needs a style with edges)",
  hiddenEdgesOn: "Hidden edges (dashed, behind faces)",
} as const;

export const STYLE_COMMANDS: Record<DisplayStyle, string> = {
  shaded: "view.style.shaded",
  shadedEdges: "view.style.shadedEdges",
  wireframe: "view.style.wireframe",
};

export const STYLE_LABELS: Record<DisplayStyle, string> = {
  shaded: "Shaded",
  shadedEdges: "Shaded with edges",
  wireframe: "Wireframe",
};

const section = () => useSectionStore.getState();

/** Exactly one face is selected: the one "Look at" turns to. */
export function oneFaceSelected(): boolean {
  const selection = selectionState().selection;
  return selection.length === 1 && selection[0].kind === "face";
}

/** The navigation bar's cut: along Z through the middle of what is shown (offset 0 with nothing shown). */
export function newSectionCut(bounds: { lo: number[]; hi: number[] } | null): SectionCut {
  return { axis: "z", offset: bounds ? (bounds.lo[2] + bounds.hi[2]) / 2 : 0, flip: false };
}

function toggleSectionCut(): void {
  const docId = mainState().docId;
  if (!docId) return;
  const cut = section().sections[docId] ?? null;
  section().setSection(docId, cut ? null : newSectionCut(currentViewport()?.sectionBounds() ?? null));
}

const FIT_KEYS: readonly KeyBinding[] = [{ chord: "Home", tier: "view" }];
const FIT_SELECTION_KEYS: readonly KeyBinding[] = [{ chord: "Shift+Home", tier: "view" }];

/** A camera command: the viewport provides it while its controller exists (./navigationCommands.ts). */
const camera = (record: Omit<Command, "run">, enabled?: () => boolean) =>
  provided({ ...record, later: "screen" }, enabled);

const style = (name: DisplayStyle): Command => ({
  id: STYLE_COMMANDS[name],
  label: STYLE_LABELS[name],
  run: () => section().setDisplayStyle(name),
});

export const NAVIGATION_COMMANDS: Command[] = [
  camera({ id: "view.fit", label: "Fit all", hint: hintWithKeys("Fit all", FIT_KEYS), keys: FIT_KEYS }),
  camera({
    id: "view.fitSelection",
    label: "Fit selection",
    hint: hintWithKeys("Fit selection", FIT_SELECTION_KEYS),
    keys: FIT_SELECTION_KEYS,
  }),
  camera({ id: "view.lookAt", label: "Look at", hint: "Look at the selected planar face" }, oneFaceSelected),
  camera({ id: "view.zoomIn", label: "Zoom in" }),
  camera({ id: "view.zoomOut", label: "Zoom out" }),
  camera(
    { id: "view.previous", label: "Previous view" },
    () => (currentViewport()?.viewHistoryLength() ?? 0) > 0,
  ),
  camera({
    id: "view.orthographic",
    label: "Orthographic",
    hint: "Orthographic projection (off: perspective)",
  }),
  {
    id: "view.sectionCut",
    label: "Section cut",
    hint: "Section cut (view only, the model is not changed)",
    enabled: () => mainState().docId !== null,
    run: toggleSectionCut,
  },
  style("shaded"),
  style("shadedEdges"),
  style("wireframe"),
  {
    id: "view.hiddenEdges",
    label: "Hidden edges",
    enabled: () => section().displayStyle !== "shaded",
    run: () => section().setHiddenEdges(!section().hiddenEdges),
  },
];
