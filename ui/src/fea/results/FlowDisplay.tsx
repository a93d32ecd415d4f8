// The CFD flow display of the results panel: a slice through the sampled flow
// grid coloured by speed, pressure or pressure coefficient, and streamlines
// from seeds upstream of the bodies, each with its range bar.

import { asList, asRecord } from "../../base/json";
import { Checkbox, OptionChoice } from "../../ui/Choice";
import { Labelled } from "../../ui/plainFields";
import type { FlowQuantity } from "../extract/flowGrid";
import { fmt, legendGradient, scaleStops } from "./colorScale";
import type { ShownResult } from "./shownResult";
import { DEFAULT_STOPS } from "./viewRecord";
import { useFlowDisplay } from "./viewStore";

export const FLOW_TEXTS = {
  title: "Flow field",
  noGrid: "No flow field sampled (the study's Flow tab: Solver, Flow field): no slices or streamlines.",
  lines: (n: number) => n + " streamlines",
} as const;

const UNITS: Record<FlowQuantity, string> = { speed: "m/s", pressure: "Pa", cp: "" };

type V3 = [number, number, number];

/** The grid position of the bodies' centre along an axis, as a fraction 0..1. */
export function centreAlong(shown: ShownResult, axis: number): number {
  const grid = asRecord(shown.result.header.grid);
  const dims = asList(grid.dims) as number[];
  const origin = (asList(grid.origin) as number[]).length === 3 ? (grid.origin as V3) : ([0, 0, 0] as V3);
  const axes = asList(grid.axes) as V3[];
  const spacing = typeof grid.spacing === "number" && grid.spacing > 0 ? grid.spacing : 1;
  const nodes = shown.result.nodes;
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < nodes.length; i += 3)
    for (let c = 0; c < 3; c++) {
      lo[c] = Math.min(lo[c], nodes[i + c]);
      hi[c] = Math.max(hi[c], nodes[i + c]);
    }
  const a = axes[axis] ?? [0, 0, 0];
  const centre = [0, 1, 2].map((c) => (lo[c] + hi[c]) / 2 - origin[c]);
  const g = (centre[0] * a[0] + centre[1] * a[1] + centre[2] * a[2]) / spacing;
  const top = (dims[axis] ?? 2) - 1;
  return top > 0 && Number.isFinite(g) ? Math.min(Math.max(g / top, 0), 1) : 0.5;
}

function RangeBar({ range, unit }: { range: [number, number] | null; unit: string }) {
  if (!range) return null;
  return (
    <div className="flex flex-col gap-0.5">
      <div
        className="h-2 w-full rounded-mark"
        style={{ background: legendGradient(scaleStops(DEFAULT_STOPS, false), 0, "to right") }}
      />
      <div className="zorvi-caption flex justify-between tabular-nums text-fg-muted">
        <span>
          {fmt(range[0])} {unit}
        </span>
        <span>
          {fmt(range[1])} {unit}
        </span>
      </div>
    </div>
  );
}

export function FlowDisplaySection({ shown }: { shown: ShownResult }) {
  const flow = useFlowDisplay();
  const grid = asRecord(shown.result.header.grid);
  const dims = asList(grid.dims) as number[];
  const spacing = typeof grid.spacing === "number" ? grid.spacing : 1;
  const sampled = shown.result.cfd?.velocity != null && shown.source.kind === "local";
  if (!sampled)
    return (
      <section aria-label={FLOW_TEXTS.title} className="flex flex-col gap-1">
        <span className="zorvi-label">{FLOW_TEXTS.title}</span>
        <span className="zorvi-caption text-fg-muted">{FLOW_TEXTS.noGrid}</span>
      </section>
    );
  const slice = flow.slice;
  const lines = flow.lines;
  return (
    <section aria-label={FLOW_TEXTS.title} className="flex flex-col gap-2" data-testid="fea-flow-display">
      <span className="zorvi-label">{FLOW_TEXTS.title}</span>
      <Checkbox
        isSelected={slice !== null}
        onChange={(on) =>
          useFlowDisplay.setState({
            slice: on ? { axis: 1, t: centreAlong(shown, 1), quantity: "speed" } : null,
          })
        }
      >
        show a slice
      </Checkbox>
      {slice ? (
        <>
          <Labelled label="Normal">
            <OptionChoice<"0" | "1" | "2">
              label="Normal"
              value={String(slice.axis) as "0" | "1" | "2"}
              options={[
                ["0", "Stream"],
                ["1", "Lateral"],
                ["2", "Up"],
              ]}
              onChange={(v) =>
                useFlowDisplay.setState({
                  slice: { ...slice, axis: Number(v), t: centreAlong(shown, Number(v)) },
                })
              }
            />
          </Labelled>
          <div className="flex items-center gap-2">
            <input
              type="range"
              aria-label="Slice position"
              className="min-w-0 flex-1"
              min={0}
              max={1}
              step={0.005}
              value={slice.t}
              onChange={(e) => useFlowDisplay.setState({ slice: { ...slice, t: Number(e.target.value) } })}
            />
            <span className="zorvi-caption tabular-nums">
              {Math.round(slice.t * ((dims[slice.axis] ?? 2) - 1) * spacing)} mm
            </span>
          </div>
          <Labelled label="Colour by">
            <OptionChoice<FlowQuantity>
              label="Colour by"
              value={slice.quantity}
              options={[
                ["speed", "Speed (m/s)"],
                ["pressure", "Pressure (Pa)"],
                ["cp", "C_p"],
              ]}
              onChange={(quantity) => useFlowDisplay.setState({ slice: { ...slice, quantity } })}
            />
          </Labelled>
          <RangeBar range={flow.sliceRange} unit={UNITS[slice.quantity]} />
        </>
      ) : null}
      <Checkbox
        isSelected={lines !== null}
        onChange={(on) => useFlowDisplay.setState({ lines: on ? { seeds: 100, method: "rk4" } : null })}
      >
        show streamlines
      </Checkbox>
      {lines ? (
        <>
          <div className="flex items-center gap-2">
            <input
              type="range"
              aria-label="Seeds"
              className="min-w-0 flex-1"
              min={1}
              max={2000}
              step={10}
              value={lines.seeds}
              onChange={(e) =>
                useFlowDisplay.setState({ lines: { ...lines, seeds: Number(e.target.value) } })
              }
            />
            <span className="zorvi-caption tabular-nums">{lines.seeds}</span>
          </div>
          <Labelled label="Integrator">
            <OptionChoice<"rk2" | "rk4">
              label="Integrator"
              value={lines.method}
              options={[
                ["rk2", "RK2"],
                ["rk4", "RK4"],
              ]}
              onChange={(method) => useFlowDisplay.setState({ lines: { ...lines, method } })}
            />
          </Labelled>
          <RangeBar range={flow.lineRange} unit="m/s" />
          <span className="zorvi-caption text-fg-muted">{FLOW_TEXTS.lines(flow.lineCount)}</span>
        </>
      ) : null}
    </section>
  );
}
