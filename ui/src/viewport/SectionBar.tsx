// The view section cut's controls: the navigation bar's "Section cut" toggle,
// the bar it shows while the document has a cut (axis, plane from a picked
// face, offset, flip, fill) and the compact control of the results panel.
// Labels built from names are set as text, never as markup.
import { useEffect, useState } from "react";
import type { ViewportController } from "./controller";
import type { PickRef } from "./highlights";
import { useSectionStore, type SectionCut } from "./sectionStore";
import {
  middleOffset,
  offsetRange,
  planeCut,
  planeCutTitle,
  planeLabel,
  toggledCut,
  withAxis,
} from "./sectionControls";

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

/** A plane cut through a planar face, keeping the flip; null for anything else. */
export function cutFromFace(controller: ViewportController, ref: PickRef, flip: boolean): SectionCut | null {
  const plane = controller.facePlane(ref);
  const meta = controller.bodyMeta(ref.bodyId);
  if (!plane || !meta) return null;
  const label = planeLabel(
    { id: meta.id, name: meta.name, construction: meta.construction === "plane" },
    ref.name,
  );
  return planeCut(flip, { origin: plane.origin.toArray(), normal: plane.normal.toArray() }, label);
}

export function SectionCutToggle({ docId, controller }: SectionControlProps) {
  const [cut, setCut] = useCut(docId);
  return (
    <button
      type="button"
      aria-pressed={cut !== null}
      title="Section cut (view only, the model is not changed)"
      disabled={!docId}
      onClick={() => setCut(toggledCut(cut, controller?.sectionBounds() ?? null))}
    >
      Section cut
    </button>
  );
}

/** Picks planar faces into the cut until Escape (caught before any other handler) or unmount. */
function usePlanePicking(
  active: boolean,
  controller: ViewportController | null,
  onPlane: (ref: PickRef) => void,
  onEnd: () => void,
) {
  useEffect(() => {
    if (!active || !controller) return;
    controller.setPickFilter({
      kinds: ["face"],
      bodies: () => true,
      accept: (_pick, _meta, facts) => facts?.planar === true,
    });
    controller.setPickHandler((pick) => {
      if (pick) onPlane(pick);
    });
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopImmediatePropagation();
      e.preventDefault();
      onEnd();
    };
    window.addEventListener("keydown", escape, true);
    return () => {
      window.removeEventListener("keydown", escape, true);
      controller.setPickFilter(null);
      controller.setPickHandler(null);
    };
    // The callbacks read the latest cut through the store; re-arming on each render would clear the hover.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active, controller]);
}

export interface SectionBarProps extends SectionControlProps {
  /** The current selection, for "Plane" from a selected planar face. */
  selected?: () => readonly PickRef[];
}

export function SectionBar({ docId, controller, selected }: SectionBarProps) {
  const [cut, setCut] = useCut(docId);
  const caps = useSectionStore((s) => s.caps);
  const [picking, setPicking] = useState(false);
  const currentFlip = () => (docId ? (useSectionStore.getState().sections[docId]?.flip ?? false) : false);
  usePlanePicking(
    picking,
    controller,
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
    const one = selected?.() ?? [];
    const fromSelection = one.length === 1 && controller ? cutFromFace(controller, one[0], cut.flip) : null;
    if (fromSelection) setCut(fromSelection);
    else if (cut.axis !== "plane") setPicking(true);
  };
  const setOffset = (value: number) => {
    if (Number.isFinite(value)) setCut({ ...cut, offset: value });
  };

  return (
    <div role="group" aria-label="Section cut" className="section-bar">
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
      <input
        type="range"
        aria-label="Section offset"
        min={range.low}
        max={range.high}
        step={range.step}
        value={cut.offset}
        onChange={(e) => setOffset(Number(e.target.value))}
      />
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
          <input
            type="range"
            aria-label="Section offset"
            min={range.low}
            max={range.high}
            step={range.step}
            value={cut.offset}
            onChange={(e) => setCut({ ...cut, offset: Number(e.target.value) })}
          />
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
