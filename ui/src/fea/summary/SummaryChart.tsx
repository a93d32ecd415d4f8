// A small line chart of the result summaries: one or more series over x, with
// dots on short curves and an optional marked point.

import {
  CartesianGrid,
  Legend,
  Line,
  LineChart,
  ReferenceDot,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";

export interface ChartSeries {
  name: string;
  points: readonly (readonly [number, number])[];
}

const PALETTE = ["#3b82f6", "#ef4444", "#10b981", "#f59e0b"];

export function SummaryChart({
  caption,
  series,
  dots = false,
  mark = null,
}: {
  caption: string;
  series: readonly ChartSeries[];
  dots?: boolean;
  mark?: readonly [number, number] | null;
}) {
  const shown = series.filter((s) => s.points.length > 0);
  return (
    <figure className="flex flex-col gap-1" aria-label={caption}>
      <div style={{ width: "100%", height: 170 }}>
        {shown.length > 0 ? (
          <ResponsiveContainer>
            <LineChart margin={{ top: 4, right: 12, bottom: 4, left: 0 }}>
              <CartesianGrid strokeDasharray="3 3" stroke="var(--color-hairline, #ccc)" />
              <XAxis type="number" dataKey="x" domain={["auto", "auto"]} tick={{ fontSize: 10 }} />
              <YAxis type="number" dataKey="y" domain={["auto", "auto"]} tick={{ fontSize: 10 }} width={48} />
              <Tooltip />
              {shown.length > 1 ? <Legend wrapperStyle={{ fontSize: 10 }} /> : null}
              {shown.map((s, i) => (
                <Line
                  key={s.name}
                  name={s.name}
                  data={s.points.map(([x, y]) => ({ x, y }))}
                  dataKey="y"
                  stroke={PALETTE[i % PALETTE.length]}
                  dot={dots}
                  isAnimationActive={false}
                />
              ))}
              {mark ? <ReferenceDot x={mark[0]} y={mark[1]} r={5} fill="#ef4444" stroke="none" /> : null}
            </LineChart>
          </ResponsiveContainer>
        ) : null}
      </div>
      <figcaption className="zorvi-caption text-fg-subtle">{caption}</figcaption>
    </figure>
  );
}
