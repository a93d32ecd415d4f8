// Line charts of the results panel as plain SVG paths (a charting library's
// redraw costs far more than these few paths): one line per series over a
// data key on the x axis, an optional log value axis with decade ticks, an
// optional legend, and the nearest row's values under the pointer.

import { useState } from "react";
import { decadeLabel, decadeTicks, fmt } from "./colorScale";
import { isFiniteNumber } from "../../base/json";

type Row = Record<string, number | null | undefined>;

export interface ChartSeries {
  key: string;
  label: string;
}

export interface LineChartProps {
  title: string;
  rows: readonly Row[];
  x: string;
  series: readonly ChartSeries[];
  log?: boolean;
  legend?: boolean;
  /** Dots at the points (few points). */
  dots?: boolean;
  format?: (value: number) => string;
  formatX?: (value: number) => string;
  /** A point marked with a ring, in data coordinates. */
  mark?: { x: number; y: number } | null;
}

const PALETTE = ["#3b82f6", "#ef4444", "#10b981", "#f59e0b", "#a855f7", "#06b6d4"];
const W = 320;
const H = 150;
const LEFT = 46;
const BOTTOM = 18;

/** Evenly spaced ticks over [lo, hi]. */
function linearTicks(lo: number, hi: number): number[] {
  return Array.from({ length: 5 }, (_, i) => lo + ((hi - lo) * i) / 4);
}

export function LineChart({
  title,
  rows,
  x,
  series,
  log = false,
  legend = false,
  dots = false,
  format = (v) => fmt(v),
  formatX = (v) => fmt(v),
  mark = null,
}: LineChartProps) {
  const [hover, setHover] = useState<number | null>(null);
  const usable = rows.filter((r) => isFiniteNumber(r[x]));
  const values = usable.flatMap((r) => series.map((s) => r[s.key]).filter(isFiniteNumber));
  if (usable.length === 0 || values.length === 0) return null;
  const xs = usable.map((r) => r[x] as number);
  const x0 = Math.min(...xs);
  let x1 = Math.max(...xs);
  if (x1 === x0) x1 = x0 + 1;
  let ticks: number[];
  let y0: number;
  let y1: number;
  const ty = (v: number) => (log ? Math.log10(v) : v);
  if (log) {
    const decades = decadeTicks(values);
    ticks = decades.ticks;
    y0 = Math.log10(decades.domain[0]);
    y1 = Math.log10(decades.domain[1]);
  } else {
    y0 = Math.min(...values);
    y1 = Math.max(...values);
    if (y1 === y0) {
      y0 -= 1;
      y1 += 1;
    }
    ticks = linearTicks(y0, y1);
  }
  const sx = (v: number) => LEFT + ((v - x0) / (x1 - x0)) * (W - LEFT - 6);
  const sy = (v: number) => 6 + (1 - (ty(v) - y0) / (y1 - y0)) * (H - BOTTOM - 6);
  const plotted = (v: unknown): v is number => isFiniteNumber(v) && (!log || v > 0);
  const path = (key: string) => {
    let d = "";
    let pen = false;
    for (const r of usable) {
      const v = r[key];
      if (!plotted(v)) {
        pen = false;
        continue;
      }
      d += (pen ? "L" : "M") + sx(r[x] as number).toFixed(1) + " " + sy(v).toFixed(1);
      pen = true;
    }
    return d;
  };
  const nearest = (clientX: number, box: DOMRect) => {
    const px = ((clientX - box.left) / box.width) * W;
    let best = 0;
    for (let i = 1; i < usable.length; i++)
      if (Math.abs(sx(usable[i][x] as number) - px) < Math.abs(sx(usable[best][x] as number) - px)) best = i;
    return best;
  };
  const hovered = hover === null ? null : usable[hover];
  return (
    <figure className="flex flex-col gap-0.5" aria-label={title}>
      <figcaption className="zorvi-caption text-fg-subtle">
        {title}
        {legend
          ? series.map((s, i) => (
              <span key={s.key} className="ml-2" style={{ color: PALETTE[i % PALETTE.length] }}>
                {s.label}
              </span>
            ))
          : null}
      </figcaption>
      <svg
        viewBox={`0 0 ${W} ${H}`}
        className="w-full"
        role="img"
        aria-label={title}
        onPointerMove={(e) => setHover(nearest(e.clientX, e.currentTarget.getBoundingClientRect()))}
        onPointerLeave={() => setHover(null)}
      >
        <line x1={LEFT} x2={W - 6} y1={H - BOTTOM} y2={H - BOTTOM} className="stroke-rule" />
        <line x1={LEFT} x2={LEFT} y1={6} y2={H - BOTTOM} className="stroke-rule" />
        {ticks.map((t) => (
          <text key={t} x={LEFT - 3} y={sy(t) + 3} textAnchor="end" className="fill-fg-subtle text-[9px]">
            {log ? decadeLabel(t) : format(t)}
          </text>
        ))}
        <text x={LEFT} y={H - 4} className="fill-fg-subtle text-[9px]">
          {formatX(x0)}
        </text>
        <text x={W - 6} y={H - 4} textAnchor="end" className="fill-fg-subtle text-[9px]">
          {formatX(x1)}
        </text>
        {series.map((s, i) => (
          <path
            key={s.key}
            d={path(s.key)}
            fill="none"
            stroke={PALETTE[i % PALETTE.length]}
            strokeWidth={1.4}
          />
        ))}
        {dots
          ? series.flatMap((s, i) =>
              usable
                .filter((r) => plotted(r[s.key]))
                .map((r, k) => (
                  <circle
                    key={s.key + k}
                    cx={sx(r[x] as number)}
                    cy={sy(r[s.key] as number)}
                    r={2}
                    fill={PALETTE[i % PALETTE.length]}
                  />
                )),
            )
          : null}
        {mark && plotted(mark.y) ? (
          <circle cx={sx(mark.x)} cy={sy(mark.y)} r={4} fill="none" stroke="currentColor" strokeWidth={1.5} />
        ) : null}
        {hovered ? (
          <line
            x1={sx(hovered[x] as number)}
            x2={sx(hovered[x] as number)}
            y1={6}
            y2={H - BOTTOM}
            className="stroke-rule"
          />
        ) : null}
      </svg>
      {hovered ? (
        <span className="zorvi-caption tabular-nums text-fg-muted" role="status">
          {formatX(hovered[x] as number)}:{" "}
          {series.map((s) => s.label + " " + format(hovered[s.key] as number)).join(", ")}
        </span>
      ) : null}
    </figure>
  );
}
