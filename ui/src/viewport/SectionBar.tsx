// The view section cut's controls: the bar shown with the navigation bar while
// the document has a cut (axis, plane from a picked face, offset, flip, fill)
// and the compact control of the results panel. The navigation bar's "Section
// cut" toggle makes and removes the cut.
// Labels built from names are set as text, never as markup.
import { useEffect, useRef, useState } from "react";
import { useInputRegistry, selectionState } from "../selection";
import { mainState } from "../store";
import type { ViewportController } from "./controller";
import type { PickRef } from "./highlights";
import { useSectionStore, type SectionCut } from "./sectionStore";
import { middleOffset, offsetRange, planeCut, planeCutTitle, planeLabel, withAxis } from "./sectionControls";
import { keepPanelsClear } from "../ui/floatingPanels";

export interface SectionControlProps {
  docId: string | null;
  controller: ViewportController | null;
}

function useCut(docId: string | null): [SectionCut | null, (cut: SectionCut | null) => void] {
  const cut = useSectionStore((s) => (docId ? (s.sections[docId] ?? null) : null));
  const set = (next: SectionCut | null) => {
    if (docId) useSectionStore.getState().setSection(docId, next);
  };
  return [cut, set];
}

/** The cut's offset as a slider over its range, in the bar and in the compact control alike. */
function OffsetSlider({
  offset,
  range,
  onChange,
}: {
  offset: number;
  range: ReturnType<typeof offsetRange>;
  onChange: (offset: number) => void;
}) {
  return (
    <input
      type="range"
      aria-label="Section offset"
      min={range.low}
      max={range.high}
      step={range.step}
      value={offset}
      onChange={(e) => onChange(Number(e.target.value))}
    />
  );
}

/**
 * A plane cut through a planar face or a construction plane, keeping the flip;
 * null for anything else. A construction plane picked as a body cuts through
 * its face.
 */
export function cutFromFace(controller: ViewportController, ref: PickRef, flip: boolean): SectionCut | null {
  const meta = controller.bodyMeta(ref.bodyId);
  if (!meta) return null;
  const construction = meta.kind === "construction" && meta.construction === "plane";
  const face =
    ref.kind === "body" && construction && meta.faces.length > 0
      ? { bodyId: ref.bodyId, kind: "face" as const, name: meta.faces[0].name }
      : ref;
  const plane = controller.facePlane(face);
  if (!plane) return null;
  const label = planeLabel({ id: meta.id, name: meta.name, construction }, face.name);
  return planeCut(flip, { origin: plane.origin.toArray(), normal: plane.normal.toArray() }, label);
}

/** The plane a "Plane" choice cuts through: the one selected entity, else the browser's plane feature. */
export function planeFromSelection(
  controller: ViewportController,
  selected: readonly PickRef[],
  featureId: string | null,
  flip: boolean,
): SectionCut | null {
  const fromSelected = selected.length === 1 ? cutFromFace(controller, selected[0], flip) : null;
  if (fromSelected || !featureId) return fromSelected;
  const id = featureId + "/plane";
  return controller.bodyMeta(id)
    ? cutFromFace(controller, { bodyId: id, kind: "body", name: id }, flip)
    : null;
}

export const SECTION_PLANE_INPUT = "view:section-plane";

/**
 * Picks planes into the cut through a pick input for the "plane" target, so
 * that the selection bridge routes the viewport's clicks here, until Escape
 * (caught before any other handler) or unmount.
 */
function usePlanePicking(active: boolean, onPlane: (ref: PickRef) => void, onEnd: () => void) {
  const latest = useRef({ onPlane, onEnd });
  useEffect(() => {
    latest.current = { onPlane, onEnd };
  });
  useEffect(() => {
    if (!active) return;
    const registry = useInputRegistry.getState();
    registry.register({
      id: SECTION_PLANE_INPUT,
      kinds: ["plane"],
      refs: [],
      onPick: (pick) => {
        if (pick) latest.current.onPlane(pick);
      },
    });
    registry.activate(SECTION_PLANE_INPUT);
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopImmediatePropagation();
      e.preventDefault();
      latest.current.onEnd();
    };
    window.addEventListener("keydown", escape, true);
    return () => {
      window.removeEventListener("keydown", escape, true);
      useInputRegistry.getState().unregister(SECTION_PLANE_INPUT);
    };
  }, [active]);
  // Another input armed over the plane picking ends it.
  useEffect(() => {
    if (!active) return;
    return useInputRegistry.subscribe((state) => {
      if (state.active !== SECTION_PLANE_INPUT) latest.current.onEnd();
    });
  }, [active]);
}

export function SectionBar({ docId, controller }: SectionControlProps) {
  const [cut, setCut] = useCut(docId);
  const caps = useSectionStore((s) => s.caps);
  const [picking, setPicking] = useState(false);
  const currentFlip = () => (docId ? (useSectionStore.getState().sections[docId]?.flip ?? false) : false);
  // Removing the cut ends the picking with it.
  if (!cut && picking) setPicking(false);
  usePlanePicking(
    picking && cut !== null,
    (ref) => {
      const next = controller && cutFromFace(controller, ref, currentFlip());
      if (next) setCut(next);
    },
    () => setPicking(false),
  );
  if (!cut) return null;
  const bounds = controller?.sectionBounds() ?? null;
  const range = offsetRange(cut, bounds);

  const chooseAxis = (axis: SectionCut["axis"]) => {
    if (axis !== "plane") {
      setPicking(false);
      setCut(withAxis(cut, axis, bounds));
      return;
    }
    const fromSelection =
      controller &&
      planeFromSelection(controller, selectionState().selection, mainState().selectedFeatureId, cut.flip);
    if (fromSelection) setCut(fromSelection);
    else setPicking(true);
  };
  const setOffset = (value: number) => {
    if (Number.isFinite(value)) setCut({ ...cut, offset: value });
  };

  return (
    <div ref={keepPanelsClear} role="group" aria-label="Section cut" className="section-bar">
      <select
        aria-label="Section axis"
        value={cut.axis}
        title={cut.axis === "plane" ? planeCutTitle(cut) : undefined}
        onChange={(e) => chooseAxis(e.target.value as SectionCut["axis"])}
      >
        <option value="x">X</option>
        <option value="y">Y</option>
        <option value="z">Z</option>
        <option value="plane">Plane</option>
      </select>
      {(cut.axis === "plane" || picking) && (
        <button
          type="button"
          aria-label="Pick section plane"
          aria-pressed={picking}
          title="Pick another planar face or construction plane"
          onClick={() => setPicking(!picking)}
        >
          Pick section plane
        </button>
      )}
      <OffsetSlider offset={cut.offset} range={range} onChange={setOffset} />
      <input
        type="number"
        aria-label="Section offset value"
        step={range.step}
        key={cut.offset.toFixed(3)}
        defaultValue={cut.offset.toFixed(3)}
        onBlur={(e) => setOffset(Number(e.target.value))}
        onKeyDown={(e) => {
          if (e.key === "Enter") setOffset(Number((e.target as HTMLInputElement).value));
        }}
      />
      <button
        type="button"
        aria-label="Flip section"
        aria-pressed={cut.flip}
        title="Flip the side that is cut away"
        onClick={() => setCut({ ...cut, flip: !cut.flip })}
      >
        Flip
      </button>
      <button
        type="button"
        aria-label="Fill section"
        aria-pressed={caps}
        title="Fill the cut faces (off: open cut)"
        onClick={() => useSectionStore.getState().setCaps(!caps)}
      >
        Fill
      </button>
    </div>
  );
}

/** The results panel's control: "Off" removes the cut, "Plane" keeps the current plane cut. */
export function SectionCompact({ docId, controller }: SectionControlProps) {
  const [cut, setCut] = useCut(docId);
  const bounds = controller?.sectionBounds() ?? null;
  const choose = (value: string) => {
    if (value === "off") setCut(null);
    else if (value === "plane") return;
    else {
      const axis = value as "x" | "y" | "z";
      setCut(
        cut ? withAxis(cut, axis, bounds) : { axis, offset: middleOffset({ axis }, bounds), flip: false },
      );
    }
  };
  const range = cut ? offsetRange(cut, bounds) : null;
  return (
    <div className="section-compact">
      <label>
        Section plane{" "}
        <select value={cut?.axis ?? "off"} onChange={(e) => choose(e.target.value)}>
          <option value="off">Off</option>
          <option value="x">X</option>
          <option value="y">Y</option>
          <option value="z">Z</option>
          {cut?.axis === "plane" && <option value="plane">Plane</option>}
        </select>
      </label>
      {cut && range && (
        <>
          <OffsetSlider offset={cut.offset} range={range} onChange={(offset) => setCut({ ...cut, offset })} />
          <label>
            <input
              type="checkbox"
              checked={cut.flip}
              onChange={(e) => setCut({ ...cut, flip: e.target.checked })}
            />{" "}
            flip side
          </label>
        </>
      )}
    </div>
  );
}
