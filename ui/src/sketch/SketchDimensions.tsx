// The open sketch's dimensions in the overlay: lines, arc and arrows per dimension, and its
// label as a button (press selects, double click edits, right click without movement opens its
// menu). Also the open right-click menu. Every text is an SVG text node or a menu item's text.

import { useRef } from "react";
import { displayUnits } from "../expr";
import { mainState } from "../store";
import { DRAG_THRESHOLD_PX } from "../viewport/input";
import { isCreate } from "./dimensionInput";
import { dimensionStep } from "./dimensionTool";
import { dimensionShapes, draftShape, LABEL_PX, type DimensionShape } from "./dimensionsView";
import type { SketchDimension } from "./sketchRecord";
import { pathOf } from "./overlayModel";
import type { ScreenMap } from "./screenMap";
import { sketchSession } from "./sketchSession";
import { SketchMenu } from "./SketchMenu";
import { useSketchStore } from "./store";
import type { SketchView } from "./view";

export type DimensionMarks = {
  selected: ReadonlySet<string>;
  conflict: ReadonlySet<string>;
  highlight: ReadonlySet<string>;
  boxPreview: ReadonlySet<string>;
  /** The dimension whose value box is open: its label gives way to the box. */
  editing: string | null;
};

export function Dimensions({ shapes, marks }: { shapes: readonly DimensionShape[]; marks: DimensionMarks }) {
  return (
    <g className="sk-dims">
      {shapes.map((shape) => (
        <Dimension key={shape.id} shape={shape} marks={marks} />
      ))}
    </g>
  );
}

function Dimension({ shape, marks }: { shape: DimensionShape; marks: DimensionMarks }) {
  const { id } = shape;
  const className = [
    "sk-dim",
    !shape.driving && "driven",
    marks.selected.has(id) && "selected",
    marks.conflict.has(id) && "conflict",
    marks.highlight.has(id) && "highlight",
    marks.boxPreview.has(id) && "box-preview",
  ]
    .filter(Boolean)
    .join(" ");
  return (
    <g className={className} data-dimension={id}>
      <DimensionLines shape={shape} />
      {marks.editing === id ? null : <DimensionLabel shape={shape} />}
    </g>
  );
}

/** Extension and dimension lines, the angle's arc, and the arrow heads. */
export function DimensionLines({
  shape,
  preview = false,
}: {
  shape: Pick<DimensionShape, "lines" | "arc" | "arrows">;
  preview?: boolean;
}) {
  const d = shape.lines.map((seg) => pathOf(seg)).join("") + (shape.arc ? pathOf(shape.arc) : "");
  return (
    <g className={"sk-dim-lines" + (preview ? " preview" : "")}>
      <path d={d} />
      {shape.arrows.map((tri, i) => (
        <path key={i} className="arrow" d={pathOf(tri, true)} />
      ))}
    </g>
  );
}

function DimensionLabel({ shape }: { shape: DimensionShape }) {
  // A right press becomes the menu only when released where it started; a right drag navigates.
  const rightPress = useRef<{ x: number; y: number } | null>(null);
  const [x, y] = shape.label;
  const { box } = shape;
  return (
    <g
      className="sk-dim-label"
      role="button"
      aria-label={shape.aria}
      style={{ pointerEvents: "auto", cursor: "pointer" }}
      onPointerDown={(e) => {
        e.stopPropagation();
        if (e.button === 2) rightPress.current = { x: e.clientX, y: e.clientY };
        else if (e.button === 0) sketchSession.selectItem(shape.id, e.shiftKey || e.ctrlKey || e.metaKey);
      }}
      onPointerUp={(e) => {
        const press = rightPress.current;
        rightPress.current = null;
        if (e.button !== 2 || !press) return;
        e.stopPropagation();
        if (Math.hypot(e.clientX - press.x, e.clientY - press.y) <= DRAG_THRESHOLD_PX)
          sketchSession.dimensionMenu(shape.id, e.clientX, e.clientY);
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
      }}
      onDoubleClick={(e) => {
        e.stopPropagation();
        if (shape.driving) sketchSession.editDimension(shape.id, shape.at);
      }}
    >
      <rect x={box.x0} y={box.y0} width={box.x1 - box.x0} height={box.y1 - box.y0} rx={3} />
      <text x={x} y={y + LABEL_PX.textDrop} textAnchor="middle">
        {shape.text}
      </text>
    </g>
  );
}

/** The open right-click menu, over the overlay. */
export function SketchItemMenu() {
  // The menu reads the sketch as it is now: re-render with every change of the store.
  const request = useSketchStore().menu;
  const menu = request ? sketchSession.openMenu() : null;
  if (!request || !menu) return null;
  return (
    <SketchMenu
      menu={menu}
      x={request.x}
      y={request.y}
      onAction={(id) => sketchSession.menuAction(id, request)}
      onClose={() => sketchSession.closeMenu()}
    />
  );
}

/**
 * Dimensions not stored yet: the dimension tool's draft following the cursor until it is placed,
 * Auto Dimension's suggestions while they match the document, and the draft of an open value box
 * at its placement.
 */
export function DimensionPreviews({ view, map }: { view: SketchView; map: ScreenMap }) {
  const s = useSketchStore();
  const cursor = sketchSession.cursor;
  let toolDraft: ReturnType<typeof draftShape> = null;
  if (s.tool === "dimension" && s.picks.length > 0 && s.dimInput === null && cursor) {
    const step = dimensionStep(view, s.picks, cursor);
    if (step.kind === "draft") toolDraft = draftShape(view, step.draft, cursor, map.toScreen, map.mmPerPx);
  }
  const boxDraft =
    s.dimInput && isCreate(s.dimInput)
      ? draftShape(view, s.dimInput.draft, s.dimInput.place, map.toScreen, map.mmPerPx)
      : null;
  const auto = s.autoDims;
  const suggestions =
    auto && auto.revision === mainState().revision
      ? dimensionShapes({
          view,
          dimensions: auto.dims.map((d, i) => ({ id: "suggestion-" + i, ...d }) as SketchDimension),
          units: displayUnits(sketchSession.doc()?.units),
          toScreen: map.toScreen,
          mmPerPx: map.mmPerPx,
        })
      : null;
  return (
    <>
      {toolDraft ? <DimensionLines shape={toolDraft} preview /> : null}
      {suggestions ? (
        <g className="sk-autodims" data-count={String(auto!.dims.length)}>
          {suggestions.map((shape) => (
            <g key={shape.id} className="sk-dim preview">
              <DimensionLines shape={shape} />
              <text
                className="sk-autodim-label"
                x={shape.label[0]}
                y={shape.label[1] + LABEL_PX.textDrop}
                textAnchor="middle"
              >
                {shape.text}
              </text>
            </g>
          ))}
        </g>
      ) : null}
      {boxDraft ? (
        <g className="sk-dim preview">
          <DimensionLines shape={boxDraft} />
        </g>
      ) : null}
    </>
  );
}
