// The sketch overlay: one SVG layer over the 3D viewport that draws the open sketch (grid,
// reference axes, geometry by constraint state, control polygons, dimensions, constraint
// glyphs, the tool's preview with its snap) or the origin planes while a plane is picked, and
// turns pointer presses on the viewport canvas into sketch points for the session. Every text
// in it is an SVG text node; the right-click menu stands over it.

import { useCurrentViewport, useFrameFollow, type InputRole, type ProjectionRole } from "../viewport";
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { displayUnits, evaluateAs, featureScope, type ExprDocument } from "../expr";
import type { Document } from "../schema";
import { useMainStore } from "../store";
import { DRAG_THRESHOLD_PX } from "../viewport/input";
import { dimensionItems, dimensionSegments, dimensionShapes, type DimensionShape } from "./dimensionsView";
import { toWorld, type PlaneFrame, type StandardPlane } from "./frames";
import { dist, type Vec2 } from "./geometry";
import { constraintLabel, GlyphPlacer, glyphOf, type GlyphGroup } from "./glyphs";
import { isReserved, type SketchEntity } from "./sketchRecord";
import { ModifyPreviewLayer } from "./modify/ModifyPreview";
import { conflictIds, entityStates, overlayCamera, passiveSketchIds, pathOf } from "./overlayModel";
import { boxMode, rectOf, type BoxState } from "./boxSelect";
import { gridLines, screenMap, visibleRect, type ScreenMap } from "./screenMap";
import { glyphItems, PICK_PX, sketchSession } from "./sketchSession";
import { isControlOnly, gridStep, type SnapResult } from "./snap";
import { DimensionPreviews, Dimensions, SketchItemMenu } from "./SketchDimensions";
import { useSketchStore } from "./store";
import { SketchView } from "./view";

const placer = new GlyphPlacer();

export function SketchOverlay() {
  const viewport = useCurrentViewport();
  const sketch = useSketchStore();
  const main = useMainStore(
    useShallow((s) => ({ document: s.document, mesh: s.mesh, revision: s.revision })),
  );
  useFrameFollow(viewport);
  useEffect(() => {
    if (sketch.sketchId === null) placer.reset();
  }, [sketch.sketchId]);
  useEffect(() => sketchSession.syncSketchBodies(), [main.mesh, sketch.sketchId]);
  useSketchInput(viewport);

  const mode = sketch.sketchId !== null ? "sketch" : sketch.planePick ? "plane-pick" : "passive";
  // The overlay covers the canvas exactly.
  const rect = viewport?.canvas.getBoundingClientRect() ?? null;
  let body: React.ReactNode = null;
  let map: ScreenMap | null = null;
  let dof: number | null = null;
  if (viewport && rect && rect.width > 0) {
    const camera = overlayCamera(viewport, rect);
    if (mode === "plane-pick") body = <PlanePicker viewport={viewport} camera={camera} />;
    else if (mode === "passive") body = <Passive camera={camera} />;
    else if (mode === "sketch") {
      const frame = sketchSession.frame();
      map = frame ? screenMap(frame, camera) : null;
      if (map) {
        sketchSession.setScale(map.mmPerPx);
        const record = sketchSession.liveSketch();
        dof = sketch.status?.dof ?? record?.solve?.dof ?? null;
        const view = sketchSession.view();
        const constraints = record?.constraints ?? [];
        const shapes = dimensionShapes({
          view,
          dimensions: record?.dimensions ?? [],
          units: displayUnits(sketchSession.doc()?.units),
          toScreen: map.toScreen,
          mmPerPx: map.mmPerPx,
        });
        const groups = placer.place({
          view,
          constraints,
          toScreen: map.toScreen,
          segments: dimensionSegments(shapes),
          labelBoxes: shapes.map((d) => d.box),
        });
        const toSketch = map.toSketch;
        sketchSession.setScreen({
          toScreen: map.toScreen,
          toSketch: (p) => toSketch(p[0] + rect.left, p[1] + rect.top),
          items: [...glyphItems(groups), ...dimensionItems(shapes)],
        });
        body = (
          <OpenSketch
            map={map}
            rect={rect}
            view={view}
            groups={groups}
            dimensions={shapes}
            state={entityStates(record, sketch.status)}
          />
        );
      }
    }
  }
  return (
    <>
      <svg
        className="sketch-overlay"
        data-mode={mode}
        data-sketch={sketch.sketchId ?? ""}
        data-tool={sketch.tool}
        data-readonly={String(sketch.readOnly !== null)}
        data-dof={dof === null ? "" : String(dof)}
        data-mm-per-px={map ? map.mmPerPx.toPrecision(6) : ""}
        style={{ position: "absolute", inset: 0, width: "100%", height: "100%", pointerEvents: "none" }}
      >
        {body}
      </svg>
      {mode === "sketch" ? <SketchItemMenu /> : null}
    </>
  );
}

function OpenSketch({
  map,
  rect,
  view,
  groups,
  dimensions,
  state,
}: {
  map: ScreenMap;
  rect: DOMRect;
  view: SketchView;
  groups: GlyphGroup[];
  dimensions: DimensionShape[];
  state: (id: string) => string;
}) {
  const s = useSketchStore();
  const S = map.toScreen;
  const visible = visibleRect(map, rect.left, rect.top);
  const selected = new Set([...s.selection, ...s.picks.map((p) => p.id)]);
  const box = s.box as BoxState | null;
  const highlight = new Set(s.highlight);
  // What the box would select is shown while it is dragged.
  const boxPreview = new Set(box?.moved ? box.hits.entities : []);
  const hover = hoveredEntity(
    view,
    s.tool,
    s.drag !== null || s.box !== null || s.dimInput !== null,
    map.mmPerPx,
  );
  const cls = (...names: (string | false)[]) => names.filter(Boolean).join(" ");
  const preview = sketchSession.preview();
  const conflicts = conflictIds(sketchSession.liveSketch(), s.status);
  const editing = s.dimInput && "dimensionId" in s.dimInput ? s.dimInput.dimensionId : null;
  return (
    <>
      {visible ? <Grid map={map} min={visible[0]} max={visible[1]} /> : null}
      {view.references.length > 0 && visible ? (
        <g className="sk-refs">
          <path
            className={cls(
              "sk-ref-axis axis-x",
              selected.has("x_axis") && "selected",
              hover === "x_axis" && "hover",
            )}
            data-entity="x_axis"
            d={pathOf([S([visible[0][0], 0]), S([visible[1][0], 0])])}
          />
          <path
            className={cls(
              "sk-ref-axis axis-y",
              selected.has("y_axis") && "selected",
              hover === "y_axis" && "hover",
            )}
            data-entity="y_axis"
            d={pathOf([S([0, visible[0][1]]), S([0, visible[1][1]])])}
          />
          <Origin at={S([0, 0])} selected={selected.has("origin")} />
        </g>
      ) : null}
      <g className="sk-handles">
        {view.curves.map((c) => {
          const e = c.entity;
          const ids =
            e.type === "conic"
              ? [e.start, e.apex, e.end]
              : e.type === "spline" && Array.isArray(e.control_points) && e.control_points.length > 2
                ? e.closed === true
                  ? [...e.control_points, e.control_points[0]]
                  : e.control_points
                : null;
          if (!ids) return null;
          const pts = ids.map((id) => view.point(id)).filter((p): p is Vec2 => p !== undefined);
          return (
            <path
              key={c.id}
              className={cls("sk-handle", selected.has(c.id) && "active")}
              data-handle={c.id}
              d={pathOf(pts.map(S))}
            />
          );
        })}
      </g>
      <g className="sk-geometry">
        {view.curves
          .filter((c) => !c.reference)
          .map((c) => (
            <path
              key={c.id}
              className={cls(
                "sk-curve",
                "st-" + state(c.id),
                c.construction && "construction",
                selected.has(c.id) && "selected",
                highlight.has(c.id) && "highlight",
                boxPreview.has(c.id) && "box-preview",
                hover === c.id && "hover",
              )}
              data-entity={c.id}
              data-state={state(c.id)}
              d={pathOf(c.pts.map(S))}
            />
          ))}
        {[...view.points]
          .filter(([id]) => !isReserved(id))
          .map(([id, p]) => {
            const at = S(p);
            const ctrl = isControlOnly(view, id);
            const className = cls(
              "sk-point",
              "st-" + state(id),
              view.entities.get(id)?.construction === true && "construction",
              selected.has(id) && "selected",
              highlight.has(id) && "highlight",
              boxPreview.has(id) && "box-preview",
              !view.pointUsers.has(id) && "standalone",
              ctrl && "ctrl",
              hover === id && "hover",
            );
            return ctrl ? (
              <rect
                key={id}
                className={className}
                data-entity={id}
                x={at[0] - 3}
                y={at[1] - 3}
                width={6}
                height={6}
              />
            ) : (
              <circle
                key={id}
                className={className}
                data-entity={id}
                cx={at[0]}
                cy={at[1]}
                r={selected.has(id) ? 4.5 : 3.2}
              />
            );
          })}
      </g>
      <Dimensions
        shapes={dimensions}
        marks={{
          selected: new Set(s.selectedItems),
          conflict: conflicts,
          highlight,
          boxPreview: new Set(box?.moved ? box.hits.items : []),
          editing,
        }}
      />
      <Glyphs groups={groups} conflicts={conflicts} />
      {preview ? (
        <g className="sk-preview">
          {(preview.view?.curves ?? []).map((c) => (
            <path
              key={c.id}
              className={cls("sk-curve", c.construction && "construction")}
              d={pathOf(c.pts.map(S))}
            />
          ))}
          {preview.glyphs.map((g, i) => {
            const at = S(g.at);
            return (
              <g key={i} className="sk-glyph preview" data-type={g.type}>
                <rect x={at[0] + 6 - 8} y={at[1] - 22 - 8} width={16} height={16} rx={3} />
                <text x={at[0] + 6} y={at[1] - 22 + 4} textAnchor="middle">
                  {glyphOf(g.type)}
                </text>
              </g>
            );
          })}
          <SnapMarks snap={preview.cursor.snap} map={map} />
        </g>
      ) : null}
      <DimensionPreviews view={view} map={map} />
      {s.sketchId ? (
        <SketchTexts
          sketchId={s.sketchId}
          view={view}
          toScreen={S}
          selected={selected}
          onPick={(id, additive) => sketchSession.pickEntity(id, additive)}
        />
      ) : null}
      <ModifyPreviewLayer
        preview={sketchSession.modify.preview()}
        include={sketchSession.modify.includeSource()}
        text={sketchSession.modify.placedText()}
        view={view}
        toScreen={S}
      />
      <SelectionBox box={box} />
    </>
  );
}

/** A text entity's size and angle, evaluated in the sketch feature's scope (5 mm and 0 when they fail). */
function textMetrics(
  doc: Document | null,
  sketchId: string,
  e: SketchEntity,
): { size: number; angle: number } {
  const value = (text: unknown, kind: "length" | "angle", fallback: number) => {
    if (typeof text !== "string" || !doc) return fallback;
    try {
      const v = evaluateAs(text, featureScope(doc as ExprDocument, sketchId), kind);
      return Number.isFinite(v) ? v : fallback;
    } catch {
      return fallback;
    }
  };
  return { size: value(e.size, "length", 5), angle: value(e.angle ?? "0 deg", "angle", 0) };
}

/** Text entities: along their path curve, or placed by a matrix from the anchor, direction and size. */
function SketchTexts({
  sketchId,
  view,
  toScreen,
  selected,
  onPick,
}: {
  sketchId: string;
  view: SketchView;
  toScreen: (p: Vec2) => Vec2;
  selected: ReadonlySet<string>;
  /** Pressing a text picks it; passive texts (no sketch open) take no presses. */
  onPick?: (id: string, additive: boolean) => void;
}) {
  const doc = sketchSession.doc();
  const texts = [...view.entities.values()].filter((e) => e.type === "text");
  if (texts.length === 0) return null;
  const pressable = (id: string) =>
    onPick
      ? {
          style: { pointerEvents: "auto", cursor: "pointer" } as const,
          onPointerDown: (e: React.PointerEvent) => {
            if (e.button !== 0) return;
            e.stopPropagation();
            onPick(id, e.shiftKey || e.ctrlKey || e.metaKey);
          },
        }
      : {};
  return (
    <g className="sk-texts">
      {texts.map((e) => {
        const anchor = view.point(e.position);
        if (!anchor) return null;
        const { size, angle } = textMetrics(doc, sketchId, e);
        const className =
          "sk-text" +
          (e.construction === true ? " construction" : "") +
          (selected.has(e.id) ? " selected" : "");
        const o = toScreen(anchor);
        const path = typeof e.path === "string" ? view.curveById.get(e.path) : undefined;
        if (path) {
          let k = 0;
          path.pts.forEach((q, i) => {
            if (dist(q, anchor) < dist(path.pts[k], anchor)) k = i;
          });
          const along = e.reverse === true ? path.pts.slice(0, k + 1).reverse() : path.pts.slice(k);
          const up = toScreen([anchor[0], anchor[1] + size]);
          const id = "sk-textpath-" + e.id;
          return (
            <g key={e.id} data-entity={e.id}>
              <path id={id} d={pathOf(along.map(toScreen))} fill="none" stroke="none" />
              <text className={className} fontSize={dist(o, up) / 0.7} {...pressable(e.id)}>
                <textPath href={"#" + id}>{String(e.text ?? "")}</textPath>
              </text>
            </g>
          );
        }
        const dir: Vec2 = [Math.cos(angle), Math.sin(angle)];
        const a = toScreen([anchor[0] + dir[0] * size, anchor[1] + dir[1] * size]);
        const b = toScreen([anchor[0] - dir[1] * size, anchor[1] + dir[0] * size]);
        if (dist(o, a) <= 0.5) return null;
        const f = (v: number, digits: number) => v.toFixed(digits);
        const matrix = [a[0] - o[0], a[1] - o[1], o[0] - b[0], o[1] - b[1]].map((v) => f(v, 4));
        return (
          <text
            key={e.id}
            data-entity={e.id}
            className={className}
            fontSize={1 / 0.7}
            fontFamily={typeof e.font === "string" && e.font !== "" ? e.font : undefined}
            transform={`matrix(${matrix.join(" ")} ${f(o[0], 1)} ${f(o[1], 1)})`}
            {...pressable(e.id)}
          >
            {String(e.text ?? "")}
          </text>
        );
      })}
    </g>
  );
}

/** The entity under the cursor in the tools that pick entities, within 8 px. */
/** A window box (drawn solid) selects what it covers; a crossing box (dashed) what it touches. */
function SelectionBox({ box }: { box: BoxState | null }) {
  if (!box?.moved) return null;
  const [left, top, right, bottom] = rectOf(box.start, box.end);
  return (
    <rect
      className={"sk-box " + boxMode(box.start, box.end)}
      data-testid="sketch-box"
      x={left}
      y={top}
      width={right - left}
      height={bottom - top}
    />
  );
}

function hoveredEntity(view: SketchView, tool: string, busy: boolean, mmPerPx: number): string | null {
  const picking = tool === "select" || tool === "dimension" || tool.startsWith("constraint:");
  const cursor = sketchSession.cursor;
  if (!picking || busy || !cursor) return null;
  return view.pick(cursor, PICK_PX * mmPerPx)?.id ?? null;
}

function Grid({ map, min, max }: { map: ScreenMap; min: Vec2; max: Vec2 }) {
  const step = sketchSession.gridStep() ?? gridStep(map.mmPerPx);
  const lines = gridLines(min, max, step);
  if (!lines) return null;
  const d = (segs: number[][]) =>
    segs.map((l) => pathOf([map.toScreen([l[0], l[1]]), map.toScreen([l[2], l[3]])])).join("");
  return (
    <g className="sk-grid" data-step={String(step)}>
      <path className="minor" d={d(lines.minorLines)} />
      <path className="major" d={d(lines.majorLines)} />
      {lines.axisX ? <path className="axis-x" d={d([lines.axisX])} /> : null}
      {lines.axisY ? <path className="axis-y" d={d([lines.axisY])} /> : null}
    </g>
  );
}

function Origin({ at, selected }: { at: Vec2; selected: boolean }) {
  const [x, y] = at;
  return (
    <g className={"sk-ref-origin" + (selected ? " selected" : "")} data-entity="origin">
      <circle cx={x} cy={y} r={5} />
      <path d={`M${x - 8} ${y}L${x + 8} ${y}M${x} ${y - 8}L${x} ${y + 8}`} />
    </g>
  );
}

function Glyphs({ groups, conflicts }: { groups: GlyphGroup[]; conflicts: ReadonlySet<string> }) {
  const s = useSketchStore();
  return (
    <g className="sk-glyphs">
      {groups.map((group) =>
        group.glyphs.map((g, i) => {
          const selected = s.selectedItems.includes(g.constraintId);
          const hot = selected || s.hoverGlyph === g.constraintId || s.highlight.includes(g.constraintId);
          const leader = hot || (i === group.lead && dist(g.at, group.anchor) > 30);
          return (
            <g
              key={group.anchorId + "/" + g.constraintId}
              className={
                "sk-glyph" +
                (selected ? " selected" : "") +
                (conflicts.has(g.constraintId) ? " conflict" : "") +
                (hot ? " highlight" : "")
              }
              data-constraint={g.constraintId}
              data-type={g.type}
              data-glyph-entity={group.anchorId}
            >
              {leader ? <path className="sk-glyph-leader" d={pathOf([g.at, group.anchor])} /> : null}
              <g
                role="button"
                aria-label={constraintLabel(g.type) + " constraint " + g.constraintId}
                style={{ pointerEvents: "auto", cursor: "pointer" }}
                onPointerDown={(e) => {
                  if (e.button !== 0) return;
                  e.stopPropagation();
                  sketchSession.selectItem(g.constraintId, e.shiftKey || e.ctrlKey || e.metaKey);
                }}
                onPointerEnter={() => s.set({ hoverGlyph: g.constraintId })}
                onPointerLeave={() => s.set({ hoverGlyph: null })}
              >
                <rect x={g.at[0] - 8} y={g.at[1] - 8} width={16} height={16} rx={3} />
                <text x={g.at[0]} y={g.at[1] + 4} textAnchor="middle">
                  {glyphOf(g.type)}
                </text>
              </g>
            </g>
          );
        }),
      )}
    </g>
  );
}

const SNAP_GLYPH: Record<string, string> = {
  endpoint: "●",
  point: "●",
  center: "●",
  midpoint: "M",
  on_curve: "◦",
};

function SnapMarks({ snap, map }: { snap: SnapResult; map: ScreenMap }) {
  const [x, y] = map.toScreen(snap.p);
  const guides = [snap.alignX, snap.alignY].filter((a) => a !== undefined);
  let marker: React.ReactNode = null;
  switch (snap.kind) {
    case "endpoint":
    case "point":
      marker = <rect x={x - 5} y={y - 5} width={10} height={10} />;
      break;
    case "center":
      marker = <circle cx={x} cy={y} r={6} />;
      break;
    case "midpoint":
      marker = <path d={`M${x} ${y - 6}L${x + 6} ${y + 5}L${x - 6} ${y + 5}Z`} />;
      break;
    case "on_curve":
      marker = <path d={`M${x - 5} ${y - 5}L${x + 5} ${y + 5}M${x - 5} ${y + 5}L${x + 5} ${y - 5}`} />;
      break;
    case "grid":
      marker = <path d={`M${x - 4} ${y}L${x + 4} ${y}M${x} ${y - 4}L${x} ${y + 4}`} />;
      break;
  }
  return (
    <>
      {guides.map((a, i) => (
        <path key={i} className="sk-guide" d={pathOf([map.toScreen(a!.p), [x, y]])} />
      ))}
      {marker ? (
        <g className="sk-snap" data-snap={snap.kind}>
          {marker}
          {SNAP_GLYPH[snap.kind] ? (
            <text className="sk-glyph-text" x={x + 10} y={y + 16}>
              {SNAP_GLYPH[snap.kind]}
            </text>
          ) : null}
        </g>
      ) : null}
    </>
  );
}

/**
 * Sketches seen from outside: the visible sketches' texts, and their curves while the
 * document's mesh has not arrived (the mesh draws them once it is there).
 */
function Passive({ camera }: { camera: ReturnType<typeof overlayCamera> }) {
  const view = useMainStore(
    useShallow((s) => ({
      hidden: s.hidden,
      revealedSketches: s.revealedSketches,
      mesh: s.heldQovr ?? s.qovr,
    })),
  );
  const doc = sketchSession.doc();
  const withCurves = view.mesh === null;
  return (
    <>
      {passiveSketchIds(doc, view, view.mesh).map((id) => {
        const frame = sketchSession.frame(id);
        const map = frame ? screenMap(frame, camera) : null;
        const record = sketchSession.record(id);
        if (!map || !record) return null;
        const sketch = passiveView(record.entities as SketchEntity[] | undefined);
        return (
          <g key={id} className="sk-passive" data-sketch={id}>
            {withCurves
              ? sketch.curves.map((c) => (
                  <path
                    key={c.id}
                    className={"sk-curve" + (c.construction ? " construction" : "")}
                    d={pathOf(c.pts.map(map.toScreen))}
                  />
                ))
              : null}
            <SketchTexts sketchId={id} view={sketch} toScreen={map.toScreen} selected={NONE} />
          </g>
        );
      })}
    </>
  );
}

const NONE: ReadonlySet<string> = new Set();
const passiveViews = new WeakMap<object, SketchView>();

/** One view per entity list, without the reserved frame. */
function passiveView(entities: SketchEntity[] | undefined): SketchView {
  const list = entities ?? [];
  let view = passiveViews.get(list);
  if (!view) {
    view = new SketchView(list, null, false);
    passiveViews.set(list, view);
  }
  return view;
}

/**
 * The three origin planes, far to near, each a button that starts a sketch on it. The labels
 * lie above every quad: a nearer quad may cover a farther plane's label, and a press on a
 * label is meant for the plane it names.
 */
function PlanePicker({
  viewport,
  camera,
}: {
  viewport: ProjectionRole;
  camera: ReturnType<typeof overlayCamera>;
}) {
  const size = Math.max(viewport.sceneRadius() * 0.6, 20);
  const planes = sketchSession.standardPlanes().map(({ name, frame }) => {
    const at = (u: number, v: number) => camera.project(toWorld(frame, [u * size, v * size]));
    const centre = toWorld(frame, [size / 2, size / 2]);
    const eye = viewport.getCameraState().position;
    return {
      name,
      frame,
      far: Math.hypot(centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]),
      quad: [at(0.08, 0.08), at(1, 0.08), at(1, 1), at(0.08, 1)],
      label: at(0.55, 0.55),
    };
  });
  planes.sort((a, b) => b.far - a.far);
  const create = (name: StandardPlane) => void sketchSession.createOnStandard(name);
  return (
    <>
      {planes.map((p) => (
        <g key={p.name} className={"sk-plane plane-" + p.name}>
          <path
            role="button"
            aria-label={p.name + " plane"}
            data-plane={p.name}
            d={pathOf(p.quad, true)}
            style={{ pointerEvents: "auto", cursor: "pointer" }}
            onClick={() => create(p.name)}
          />
        </g>
      ))}
      {/* The quads are the buttons assistive technology reads; the labels repeat their names. */}
      <g className="sk-plane-labels" aria-hidden="true">
        {planes.map((p) => (
          <text
            key={p.name}
            className={"plane-" + p.name}
            data-plane={p.name}
            x={p.label[0]}
            y={p.label[1]}
            textAnchor="middle"
            style={{ pointerEvents: "auto", cursor: "pointer" }}
            onClick={() => create(p.name)}
          >
            {p.name}
          </text>
        ))}
      </g>
    </>
  );
}

/**
 * Presses on the viewport canvas go to the sketch (in the capture phase, before the viewport's
 * navigation sees them); wheel, middle and right drags still reach the navigation.
 */
function useSketchInput(viewport: (ProjectionRole & InputRole) | null): void {
  useEffect(() => {
    const canvas = viewport?.canvas;
    const root = viewport?.host.parentElement;
    if (!viewport || !canvas || !root) return;
    let press: { pointer: number } | null = null;
    // A right press opens a menu only when released without moving; a right drag navigates.
    let rightPress: { x: number; y: number; moved: boolean } | null = null;
    const active = () => {
      const s = useSketchStore.getState();
      return s.sketchId !== null && !s.planePick && (s.readOnly === null || s.tool === "select");
    };
    const toSketch = (e: MouseEvent): Vec2 | null => {
      const frame: PlaneFrame | null = sketchSession.frame();
      if (!frame) return null;
      const rect = canvas.getBoundingClientRect();
      const map = screenMap(frame, overlayCamera(viewport, rect));
      return map ? map.toSketch(e.clientX, e.clientY) : null;
    };
    // Right clicks on the canvas and on constraint glyphs (labels have their own menu).
    const onSketch = (e: Event) =>
      e.target === canvas || (e.target instanceof Element && e.target.closest(".sk-glyph") !== null);
    const down = (e: PointerEvent) => {
      if (!active()) return;
      if (e.button === 2) {
        if (onSketch(e)) rightPress = { x: e.clientX, y: e.clientY, moved: false };
        return;
      }
      if (e.target !== canvas) return;
      if (e.pointerType === "touch" && press) {
        // A second finger: the gesture belongs to the viewport.
        press = null;
        sketchSession.pointerCancel();
        return;
      }
      if (e.button !== 0) return;
      const p = toSketch(e);
      if (!p) return;
      e.stopPropagation();
      canvas.focus({ preventScroll: true });
      canvas.setPointerCapture?.(e.pointerId);
      press = { pointer: e.pointerId };
      sketchSession.touch = e.pointerType === "touch";
      sketchSession.pointerDown(p, e.shiftKey, e.ctrlKey || e.metaKey);
    };
    const move = (e: PointerEvent) => {
      if (!active()) return;
      if (rightPress && Math.hypot(e.clientX - rightPress.x, e.clientY - rightPress.y) > DRAG_THRESHOLD_PX)
        rightPress.moved = true;
      if ((e.buttons & 6) !== 0 && !press) return;
      if (e.pointerType === "touch" && !press) return;
      if (e.target !== canvas && !press) {
        sketchSession.pointerLeave();
        return;
      }
      const p = toSketch(e);
      if (p) sketchSession.pointerMove(p, e.ctrlKey || e.metaKey);
    };
    const up = (e: PointerEvent) => {
      if (e.button === 2) {
        rightClick(e);
        return;
      }
      if (!press || e.pointerId !== press.pointer || e.button !== 0) return;
      press = null;
      canvas.releasePointerCapture?.(e.pointerId);
      e.stopPropagation();
      const p = toSketch(e);
      if (p) sketchSession.pointerUp(p, e.ctrlKey || e.metaKey);
      else sketchSession.pointerCancel();
    };
    const cancel = () => {
      if (!press) return;
      press = null;
      sketchSession.pointerCancel();
    };
    const dblclick = (e: MouseEvent) => {
      if (!active() || e.target !== canvas) return;
      e.stopPropagation();
      sketchSession.doubleClick();
    };
    const rightClick = (e: PointerEvent) => {
      const right = rightPress;
      rightPress = null;
      if (!right || right.moved || !active() || !onSketch(e)) return;
      const p = toSketch(e);
      if (!p || !sketchSession.contextMenu(p, e.clientX, e.clientY)) sketchSession.escape();
    };
    // The browser's own menu never shows over the sketch; ours opens on the release.
    const contextmenu = (e: MouseEvent) => {
      if (active() && onSketch(e)) e.preventDefault();
    };
    const leave = (e: PointerEvent) => {
      if (active() && e.target === canvas && !press) sketchSession.pointerLeave();
    };
    const listeners: [string, (e: never) => void][] = [
      ["pointerdown", down],
      ["pointermove", move],
      ["pointerup", up],
      ["pointercancel", cancel],
      ["lostpointercapture", cancel],
      ["dblclick", dblclick],
      ["contextmenu", contextmenu],
      ["pointerleave", leave],
    ];
    for (const [type, fn] of listeners) root.addEventListener(type, fn as EventListener, true);
    return () => {
      for (const [type, fn] of listeners) root.removeEventListener(type, fn as EventListener, true);
    };
  }, [viewport]);
}
