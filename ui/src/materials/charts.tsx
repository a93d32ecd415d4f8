/** Curves and tables over temperature as small line charts. */
import { CartesianGrid, Legend, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { safeColour } from "./swatch";

export interface ChartSeries {
  name: string;
  colour?: string;
  points: readonly (readonly [number, number])[];
}

const PALETTE = ["#3b82f6", "#ef4444", "#10b981", "#f59e0b"];

export function CurveChart({
  title,
  series,
  xLabel,
  yLabel,
}: {
  title: string;
  series: readonly ChartSeries[];
  xLabel: string;
  yLabel: string;
}) {
  const shown = series.filter((s) => s.points.length > 0);
  if (shown.length === 0) return null;
  return (
    <figure className="flex flex-col gap-1" aria-label={title}>
      <figcaption className="zorvi-caption text-fg-subtle">{title}</figcaption>
      <div style={{ width: "100%", height: 180 }}>
        <ResponsiveContainer>
          <LineChart margin={{ top: 4, right: 12, bottom: 14, left: 0 }}>
            <CartesianGrid strokeDasharray="3 3" stroke="var(--color-hairline, #ccc)" />
            <XAxis
              type="number"
              dataKey="x"
              domain={["auto", "auto"]}
              tick={{ fontSize: 10 }}
              label={{ value: xLabel, position: "insideBottom", offset: -8, fontSize: 10 }}
            />
            <YAxis type="number" dataKey="y" domain={["auto", "auto"]} tick={{ fontSize: 10 }} width={48}>
              {null}
            </YAxis>
            <Tooltip />
            {shown.length > 1 ? <Legend wrapperStyle={{ fontSize: 10 }} /> : null}
            {shown.map((s, i) => (
              <Line
                key={s.name + i}
                name={s.name}
                data={s.points.map(([x, y]) => ({ x, y }))}
                dataKey="y"
                stroke={s.colour ? safeColour(s.colour) : PALETTE[i % PALETTE.length]}
                dot={false}
                isAnimationActive={false}
              />
            ))}
          </LineChart>
        </ResponsiveContainer>
      </div>
      <span className="sr-only">{yLabel}</span>
    </figure>
  );
}
