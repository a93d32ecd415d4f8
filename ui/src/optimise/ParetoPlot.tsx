// The trade-off of a Pareto run's two objectives: every evaluated design as a point, the
// front as a polyline; hovering names a point, clicking selects its row. While a run streams,
// the points are drawn in fixed runs that redraw only when their points, the front's share of
// them or the axes changed, so a new row costs its own run and the front.
import { memo, useMemo, useState } from "react";
import { axisTicks, formatObjective, formatValue, type Objective, type PlotPoint } from "./optimiseRules";

const W = 400;
const H = 240;
const M = { left: 52, right: 12, top: 10, bottom: 34 };
const PICK = 12;
const RUN = 256;
const FRONT_FILL = "var(--color-action, #2563eb)";
const FEASIBLE_FILL = "#9ca3af";
const OUTLINE = "#6b7280";

export const PARETO_TEXTS = {
  caption: (front: number, points: number) => "Pareto front · " + front + " of " + points + " designs",
  sense: (o: Objective) => (o.sense === 1 ? "minimise" : "maximise"),
  axis: (o: Objective) =>
    o.label + (o.unit ? " (" + o.unit + ")" : "") + " · " + (o.sense === 1 ? "minimise" : "maximise"),
  tip: (p: PlotPoint, onFront: boolean) =>
    "Row " + p.row + (onFront ? " · on the front" : p.feasible ? "" : " · infeasible"),
} as const;

export function ParetoPlot({
  objectives,
  points,
  front,
  selected,
  onSelect,
}: {
  objectives: readonly Objective[];
  points: readonly PlotPoint[];
  front: readonly PlotPoint[];
  selected: number | null;
  onSelect(row: number): void;
}) {
  const [hover, setHover] = useState<number | null>(null);
  const axes = useMemo(() => {
    let x0 = Infinity;
    let x1 = -Infinity;
    let y0 = Infinity;
    let y1 = -Infinity;
    for (const p of points) {
      x0 = Math.min(x0, p.x);
      x1 = Math.max(x1, p.x);
      y0 = Math.min(y0, p.y);
      y1 = Math.max(y1, p.y);
    }
    return points.length
      ? { x: axisTicks(x0, x1), y: axisTicks(y0, y1) }
      : { x: axisTicks(0, 1), y: axisTicks(0, 1) };
  }, [points]);
  const sx = (v: number) => toX(axes.x, v);
  const sy = (v: number) => toY(axes.y, v);
  const onFront = useMemo(() => new Set(front.map((p) => p.row)), [front]);
  const path = front
    .map((p, i) => (i === 0 ? "M" : "L") + sx(p.x).toFixed(1) + " " + sy(p.y).toFixed(1))
    .join("");
  const runs = useMemo(() => {
    const out: PlotPoint[][] = [];
    for (let i = 0; i < points.length; i += RUN) out.push(points.slice(i, i + RUN));
    return out;
  }, [points]);
  const byRow = (row: number | null) => (row === null ? undefined : points.find((p) => p.row === row));
  const hovered = byRow(hover);
  const ring = [byRow(selected), hovered].filter((p): p is PlotPoint => p !== undefined);

  const nearest = (event: React.PointerEvent<SVGSVGElement>): number | null => {
    const box = event.currentTarget.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * W;
    const y = ((event.clientY - box.top) / box.height) * H;
    let best: number | null = null;
    let dist = PICK;
    for (const p of points) {
      const d = Math.hypot(sx(p.x) - x, sy(p.y) - y);
      if (d <= dist) {
        dist = d;
        best = p.row;
      }
    }
    return best;
  };

  return (
    <figure className="flex flex-col gap-1">
      <svg
        viewBox={`0 0 ${W} ${H}`}
        className="w-full"
        role="img"
        aria-label="Pareto plot"
        onPointerMove={(e) => setHover(nearest(e))}
        onPointerLeave={() => setHover(null)}
        onClick={(e) => {
          const row = nearest(e as unknown as React.PointerEvent<SVGSVGElement>);
          if (row !== null) onSelect(row);
        }}
      >
        <g className="text-fg-subtle" fontSize="10" fill="currentColor">
          {axes.x.ticks.map((t) => (
            <g key={"x" + t}>
              <line
                x1={sx(t)}
                x2={sx(t)}
                y1={M.top}
                y2={H - M.bottom}
                stroke="currentColor"
                strokeOpacity={0.15}
              />
              <text x={sx(t)} y={H - M.bottom + 12} textAnchor="middle">
                {formatObjective(t)}
              </text>
            </g>
          ))}
          {axes.y.ticks.map((t) => (
            <g key={"y" + t}>
              <line
                x1={M.left}
                x2={W - M.right}
                y1={sy(t)}
                y2={sy(t)}
                stroke="currentColor"
                strokeOpacity={0.15}
              />
              <text x={M.left - 4} y={sy(t) + 3} textAnchor="end">
                {formatObjective(t)}
              </text>
            </g>
          ))}
          <text x={(M.left + W - M.right) / 2} y={H - 4} textAnchor="middle">
            {PARETO_TEXTS.axis(objectives[0])}
          </text>
          <text transform={`translate(10 ${(M.top + H - M.bottom) / 2}) rotate(-90)`} textAnchor="middle">
            {PARETO_TEXTS.axis(objectives[1])}
          </text>
        </g>
        <path d={path} fill="none" stroke="var(--color-action, #2563eb)" strokeWidth={1.5} />
        {runs.map((run, i) => (
          <PointRun key={i} points={run} onFront={onFront} x={axes.x} y={axes.y} />
        ))}
        {front.map((p) => (
          <circle key={p.row} cx={sx(p.x)} cy={sy(p.y)} r={4} fill={FRONT_FILL} data-row={p.row} />
        ))}
        {ring.map((p, i) => (
          <circle key={"ring" + i} cx={sx(p.x)} cy={sy(p.y)} r={7.5} fill="none" stroke="currentColor" />
        ))}
      </svg>
      <figcaption className="zorvi-caption flex flex-wrap gap-3 text-fg-subtle">
        <span>{PARETO_TEXTS.caption(front.length, points.length)}</span>
        <span>
          <span style={{ color: FRONT_FILL }}>●</span> front
        </span>
        <span>
          <span style={{ color: FEASIBLE_FILL }}>●</span> feasible
        </span>
        <span>
          <span style={{ color: OUTLINE }}>○</span> infeasible
        </span>
      </figcaption>
      {hovered ? (
        <div role="tooltip" className="zorvi-caption text-fg">
          {PARETO_TEXTS.tip(hovered, onFront.has(hovered.row))} · {formatValue(hovered.x)} ·{" "}
          {formatValue(hovered.y)}
        </div>
      ) : null}
    </figure>
  );
}

type Axis = ReturnType<typeof axisTicks>;

const toX = (x: Axis, v: number) => M.left + ((v - x.low) / (x.high - x.low)) * (W - M.left - M.right);
const toY = (y: Axis, v: number) => H - M.bottom - ((v - y.low) / (y.high - y.low)) * (H - M.top - M.bottom);

/** A run of the points off the front; the front's own are drawn above all runs. */
const PointRun = memo(
  function PointRun({
    points,
    onFront,
    x,
    y,
  }: {
    points: readonly PlotPoint[];
    onFront: ReadonlySet<number>;
    x: Axis;
    y: Axis;
  }) {
    return (
      <g>
        {points.map((p) =>
          onFront.has(p.row) ? null : (
            <circle
              key={p.row}
              cx={toX(x, p.x)}
              cy={toY(y, p.y)}
              r={p.feasible ? 4 : 3.5}
              fill={p.feasible ? FEASIBLE_FILL : "none"}
              stroke={OUTLINE}
              data-row={p.row}
            />
          ),
        )}
      </g>
    );
  },
  (before, after) =>
    sameAxis(before.x, after.x) &&
    sameAxis(before.y, after.y) &&
    before.points.length === after.points.length &&
    before.points.every(
      (p, i) => p === after.points[i] && before.onFront.has(p.row) === after.onFront.has(p.row),
    ),
);

const sameAxis = (a: Axis, b: Axis) => a.low === b.low && a.high === b.high;
