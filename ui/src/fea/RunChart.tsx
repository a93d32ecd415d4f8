// The run panel's small line charts, shared by its monitors.

import { isFiniteNumber } from "../base/json";

export interface Series {
  name: string;
  points: readonly (readonly [number, number])[];
}

const PALETTE = ["#3b82f6", "#ef4444", "#10b981", "#f59e0b", "#a855f7", "#06b6d4", "#84cc16"];
const WIDTH = 340;
const HEIGHT = 120;
const LEFT = 44;
const BOTTOM = 14;
/** A live chart redraws with every batch of events: more points than pixels are thinned. */
const MOST_POINTS = 600;

function thinned(points: readonly (readonly [number, number])[]): readonly (readonly [number, number])[] {
  if (points.length <= MOST_POINTS) return points;
  const stride = points.length / MOST_POINTS;
  const out: (readonly [number, number])[] = [];
  for (let i = 0; i < MOST_POINTS; i++) out.push(points[Math.floor(i * stride)]);
  out.push(points[points.length - 1]);
  return out;
}

const tickText = (value: number, log: boolean) =>
  log ? "1e" + Math.round(value) : String(Number(value.toPrecision(3)));

/**
 * A small line chart drawn as one SVG path per series; `log` draws a base-10
 * axis of positive values. The run panel redraws its charts with every batch of
 * events, so they are plain paths rather than a charting library's components.
 */
export function RunChart({
  title,
  series,
  log = false,
  tolerance,
}: {
  title: string;
  series: readonly Series[];
  log?: boolean;
  tolerance?: number | null;
}) {
  const y = (v: number) => (log ? Math.log10(v) : v);
  const shown = series
    .map((s) => ({
      ...s,
      points: thinned(
        s.points.filter(([px, py]) => Number.isFinite(px) && Number.isFinite(py) && (!log || py > 0)),
      ),
    }))
    .filter((s) => s.points.length > 1);
  if (shown.length === 0) return null;
  let x0 = Infinity;
  let x1 = -Infinity;
  let y0 = Infinity;
  let y1 = -Infinity;
  for (const s of shown)
    for (const [px, py] of s.points) {
      x0 = Math.min(x0, px);
      x1 = Math.max(x1, px);
      y0 = Math.min(y0, y(py));
      y1 = Math.max(y1, y(py));
    }
  const tol = isFiniteNumber(tolerance) && (!log || tolerance > 0) ? y(tolerance) : null;
  if (tol !== null) {
    y0 = Math.min(y0, tol);
    y1 = Math.max(y1, tol);
  }
  if (log) {
    y0 = Math.floor(y0);
    y1 = Math.ceil(y1);
  }
  if (x1 === x0) x1 = x0 + 1;
  if (y1 === y0) y1 = y0 + 1;
  const sx = (v: number) => LEFT + ((v - x0) / (x1 - x0)) * (WIDTH - LEFT - 4);
  const sy = (v: number) => 4 + (1 - (v - y0) / (y1 - y0)) * (HEIGHT - BOTTOM - 4);
  const path = (points: readonly (readonly [number, number])[]) =>
    points
      .map(([px, py], i) => (i === 0 ? "M" : "L") + sx(px).toFixed(1) + " " + sy(y(py)).toFixed(1))
      .join("");
  return (
    <figure className="flex flex-col gap-0.5" aria-label={title}>
      <figcaption className="zorvi-caption text-fg-subtle">
        {title}
        {shown.length > 1
          ? shown.map((s, i) => (
              <span key={s.name} className="ml-2" style={{ color: PALETTE[i % PALETTE.length] }}>
                {s.name}
              </span>
            ))
          : null}
      </figcaption>
      <svg viewBox={`0 0 ${WIDTH} ${HEIGHT}`} className="w-full" role="img" aria-label={title}>
        <line
          x1={LEFT}
          x2={WIDTH - 4}
          y1={HEIGHT - BOTTOM}
          y2={HEIGHT - BOTTOM}
          stroke="currentColor"
          opacity={0.3}
        />
        <line x1={LEFT} x2={LEFT} y1={4} y2={HEIGHT - BOTTOM} stroke="currentColor" opacity={0.3} />
        {[y0, y1].map((v) => (
          <text
            key={v}
            x={LEFT - 4}
            y={sy(v) + 3}
            textAnchor="end"
            fontSize={9}
            fill="currentColor"
            opacity={0.7}
          >
            {tickText(v, log)}
          </text>
        ))}
        {[x0, x1].map((v, i) => (
          <text
            key={i}
            x={sx(v)}
            y={HEIGHT - 2}
            textAnchor={i === 0 ? "start" : "end"}
            fontSize={9}
            fill="currentColor"
            opacity={0.7}
          >
            {String(Number(v.toPrecision(4)))}
          </text>
        ))}
        {tol !== null ? (
          <line
            x1={LEFT}
            x2={WIDTH - 4}
            y1={sy(tol)}
            y2={sy(tol)}
            stroke="#f59e0b"
            strokeDasharray="4 3"
            data-tolerance
          />
        ) : null}
        {shown.map((s, i) => (
          <path
            key={s.name}
            d={path(s.points)}
            fill="none"
            stroke={PALETTE[i % PALETTE.length]}
            strokeWidth={1.2}
          />
        ))}
      </svg>
    </figure>
  );
}
