// The inspect overlay over the canvas: dimension lines, markers, section
// outlines, curvature combs and the measure tool's snaps, projected again
// after every rendered frame while a tool is open. Labels are text nodes.

import { useMemo } from "react";
import type { Vec3 } from "../base/vec3";
import { type FrameSource, type ProjectionRole, useCurrentViewport, useFrameFollow } from "../viewport";
import { useInspectStore } from "./inspectStore";
import type { Overlay } from "./overlayItems";

type Project = (p: Vec3) => { x: number; y: number; behind?: boolean };

// Whole pixels: an overlay needs no finer places, and integers make short strings fast.
const xy = (p: { x: number; y: number }) => Math.round(p.x) + "," + Math.round(p.y);

/** A path of straight pieces, each from a point to its tip; one element however many teeth. */
export function teethPath(points: readonly Vec3[], tips: readonly Vec3[], project: Project): string {
  let d = "";
  for (let i = 0; i < points.length; i++) {
    const a = project(points[i]);
    const b = project(tips[i]);
    if (a.behind || b.behind) continue;
    d += "M" + xy(a) + "L" + xy(b);
  }
  return d;
}

function Label({ x, y, text }: { x: number; y: number; text: string }) {
  return (
    <text className="inspect-label" x={x} y={y}>
      {text}
    </text>
  );
}

function Items({ overlay, project }: { overlay: Overlay; project: Project }) {
  return (
    <>
      {overlay.polylines.map((line, i) => (
        <polyline
          key={"p" + i}
          className="section-outline"
          points={line
            .map(project)
            .filter((p) => !p.behind)
            .map(xy)
            .join(" ")}
        />
      ))}
      {overlay.combs.map((comb, i) => (
        <g key={"c" + i} className="comb">
          <path d={teethPath(comb.points, comb.tips, project)} />
          <polyline
            className="envelope"
            points={comb.tips
              .map(project)
              .filter((p) => !p.behind)
              .map(xy)
              .join(" ")}
          />
        </g>
      ))}
      {overlay.lines.map((line, i) => {
        const a = project(line.a);
        const b = project(line.b);
        if (a.behind || b.behind) return null;
        const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
        const width = 8 + 7.2 * (line.label?.length ?? 0);
        return (
          <g key={"l" + i} className="dimension">
            <line x1={a.x} y1={a.y} x2={b.x} y2={b.y} />
            <circle cx={a.x} cy={a.y} r={3} />
            <circle cx={b.x} cy={b.y} r={3} />
            {line.label ? (
              <>
                <rect
                  className="label-box"
                  x={mid.x - width / 2}
                  y={mid.y - 10}
                  width={width}
                  height={20}
                  rx={4}
                />
                <text className="inspect-label" x={mid.x} y={mid.y + 4} textAnchor="middle">
                  {line.label}
                </text>
              </>
            ) : null}
          </g>
        );
      })}
      {overlay.markers.map((marker, i) => {
        const p = project(marker.point);
        if (p.behind) return null;
        return (
          <g key={"m" + i} className={"marker " + marker.kind}>
            {marker.kind === "com" ? (
              <>
                <circle cx={p.x} cy={p.y} r={7} />
                <path d={`M${p.x},${p.y}h7a7,7 0 0,1 -7,7z M${p.x},${p.y}h-7a7,7 0 0,1 7,-7z`} />
              </>
            ) : (
              <path d={`M${p.x - 5},${p.y}h10M${p.x},${p.y - 5}v10`} />
            )}
            {marker.label ? <Label x={p.x + 9} y={p.y - 7} text={marker.label} /> : null}
          </g>
        );
      })}
      {overlay.snaps.map((snap, i) => {
        const p = project(snap.point);
        if (p.behind) return null;
        const active = overlay.activeSnap !== null && overlay.activeSnap.label === snap.label;
        const cls = "snap " + snap.kind + (active ? " active" : "");
        return (
          <g key={"s" + i} className={cls} data-label={snap.label}>
            {snap.kind === "vertex" ? (
              <rect x={p.x - 4} y={p.y - 4} width={8} height={8} />
            ) : snap.kind === "midpoint" ? (
              <path d={`M${p.x},${p.y - 5}L${p.x + 5},${p.y + 4}L${p.x - 5},${p.y + 4}z`} />
            ) : (
              <circle cx={p.x} cy={p.y} r={5} />
            )}
            {active ? <Label x={p.x + 9} y={p.y - 7} text={snap.label} /> : null}
          </g>
        );
      })}
    </>
  );
}

export function projector(viewport: ProjectionRole): Project {
  const screen = viewport.screenProjector();
  return (p) => screen.project(p);
}

/** How long redrawing the overlay after a rendered frame took, the last few thousand frames (read by the benchmark). */
export const overlayTiming: { samples: number[] } = { samples: [] };
const TIMING_SAMPLES = 4_000;

/** The viewport's frames, timing the overlay's drawing after each. */
function timedFrames(viewport: ProjectionRole): FrameSource {
  return {
    onRender: (listener) =>
      viewport.onRender(() => {
        const start = performance.now();
        listener();
        overlayTiming.samples.push(performance.now() - start);
        if (overlayTiming.samples.length > TIMING_SAMPLES) overlayTiming.samples.shift();
      }),
  };
}

export function InspectOverlay() {
  const tool = useInspectStore((s) => s.tool);
  const overlay = useInspectStore((s) => s.overlay);
  const viewport = useCurrentViewport();
  const frames = useMemo(() => (viewport ? timedFrames(viewport) : null), [viewport]);
  useFrameFollow(frames, !!tool);
  if (!tool || !viewport) return null;
  return (
    <svg
      className="inspect-overlay"
      data-testid="inspect-overlay"
      style={{
        position: "absolute",
        inset: 0,
        width: "100%",
        height: "100%",
        pointerEvents: "none",
        zIndex: 14,
      }}
    >
      <Items overlay={overlay} project={projector(viewport)} />
    </svg>
  );
}
