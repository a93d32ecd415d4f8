// The 3D annotations over the viewport: a leader from the projected anchor to
// the label, and the label's own drawing (cleaned SVG) in a box of its size,
// redrawn after every rendered frame. Hidden in the Drawing workspace.
import { useLayoutEffect, useRef } from "react";
import { insertSvg } from "../drawing/sanitizeSvg";
import { useMainStore } from "../store";
import { cx } from "../ui/cx";
import { type ProjectionRole, useCurrentViewport, useFrameFollow } from "../viewport";
import { labelSize, labelTexts, type PmiLayoutItem } from "./pmiModel";
import { pmiState, usePmiStore } from "./pmiStore";

type Project = (p: number[]) => { x: number; y: number };

/** The label's drawing, inserted as clean SVG nodes. */
export function LabelDrawing({ svg }: { svg: string }) {
  const ref = useRef<SVGSVGElement>(null);
  useLayoutEffect(() => {
    if (!ref.current) return;
    const clean = insertSvg(ref.current, svg);
    if (clean.viewBox) ref.current.setAttribute("viewBox", clean.viewBox);
    else ref.current.removeAttribute("viewBox");
  }, [svg]);
  return <svg ref={ref} aria-hidden preserveAspectRatio="xMidYMid meet" />;
}

function Leader({ item, project }: { item: PmiLayoutItem; project: Project }) {
  const a = project(item.anchor!);
  const b = project(item.at!);
  const angle = Math.atan2(a.y - b.y, a.x - b.x);
  const tip = (d: number, turn: number) =>
    `${a.x - Math.cos(angle + turn) * d},${a.y - Math.sin(angle + turn) * d}`;
  return (
    <g>
      <line className="pmi-leader" x1={a.x} y1={a.y} x2={b.x} y2={b.y} />
      {item.kind === "datum" ? (
        <polygon className="pmi-end" points={`${a.x},${a.y} ${tip(8, 0.4)} ${tip(8, -0.4)}`} />
      ) : (
        <circle className="pmi-end" cx={a.x} cy={a.y} r={2.5} />
      )}
    </g>
  );
}

function Label({ item, project }: { item: PmiLayoutItem; project: Project }) {
  const selected = usePmiStore((s) => s.selected === item.id);
  const at = project(item.at!);
  const size = labelSize(item);
  const texts = labelTexts(item);
  const toggle = () => pmiState().toggleSelected(item.id);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={texts.name}
      aria-pressed={selected}
      title={texts.tip}
      data-pmi-id={item.id}
      className={cx("pmi-label", item.status, item.id === "preview" && "preview", selected && "selected")}
      style={{ left: at.x, top: at.y, width: size.width, height: size.height }}
      onClick={toggle}
      onKeyDown={(e) => {
        if (e.key !== "Enter" && e.key !== " ") return;
        e.preventDefault();
        toggle();
      }}
      onPointerEnter={() => pmiState().set({ hovered: item.id })}
      onPointerLeave={() => pmiState().hovered === item.id && pmiState().set({ hovered: null })}
    >
      <LabelDrawing svg={item.svg} />
    </div>
  );
}

function projectorOf(viewport: ProjectionRole): Project {
  const screen = viewport.screenProjector();
  return (p) => screen.project(p);
}

export function PmiOverlay() {
  const show = usePmiStore((s) => s.show);
  const items = usePmiStore((s) => s.items);
  const drawing = useMainStore((s) => s.workspace === "Drawing");
  const viewport = useCurrentViewport();
  const visible = show && !drawing && viewport !== null && items.length > 0;
  useFrameFollow(viewport, visible);
  if (!visible || !viewport) return null;
  const project = projectorOf(viewport);
  const shown = items.filter((i) => i.anchor && i.at && i.svg);
  return (
    <div className="pmi-overlay pointer-events-none absolute inset-0 z-[13]" data-testid="pmi-overlay">
      <svg className="absolute inset-0 h-full w-full">
        {shown.map((item) => (
          <Leader key={item.id} item={item} project={project} />
        ))}
      </svg>
      {shown.map((item) => (
        <Label key={item.id} item={item} project={project} />
      ))}
    </div>
  );
}
