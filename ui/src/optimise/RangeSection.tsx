// Probing the variables' ranges in the Optimise panel: the range check with its bands, the
// feasibility map, the screening, and the scrub slider under each variable.
import { useState } from "react";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Badge, ErrorAlert, Spinner } from "../ui/Feedback";
import { Choice } from "../ui/plainFields";
import { formatValue, studyChoices, type Draft, type JsonRecord, type VariableChoice } from "./optimiseRules";
import {
  failureSegment,
  mapProblem,
  probeSummary,
  scrubStep,
  snapScrub,
  type BandFailure,
} from "./rangeRules";
import {
  checkRange,
  clearScrub,
  feasibilityMap,
  screenVariables,
  scrubTo,
  tighten,
  useRangeStore,
} from "./rangeStore";
import { dropVariables } from "./optimiseStore";
import {
  bandMarks,
  mapAxisTitle,
  mapValue,
  POINT_STATES,
  stateSymbol as symbol,
  stateText,
  stateTone,
  tightenText,
  TOPOLOGY,
} from "./rangeView";
import { variableLabel } from "./resultsView";

export const RANGE_SECTION_TEXTS = {
  title: "Range check (B-rep only: regenerations, topology, FEA study references; nothing is logged)",
  study: "Study to check",
  every: "Every FEA study",
  none: "No study (topology only)",
  check: "Check range",
  screen: "Screen variables",
  checking: "Checking",
  mapX: "Map x",
  mapY: "Map y",
  map: "Feasibility map",
  tightenAll: "Tighten all bounds",
  issues: "Range issues",
} as const;

const list = (v: unknown): JsonRecord[] => (Array.isArray(v) ? (v as JsonRecord[]) : []);

export function RangeSection({
  draft,
  choices,
  recompute,
}: {
  draft: Draft;
  choices: readonly VariableChoice[];
  recompute: boolean;
}) {
  const doc = useMainStore((s) => s.document);
  const studies = studyChoices(doc);
  const { busy, error, probe, map, screen, studies: chosen } = useRangeStore();
  const [mapAxes, setMapAxes] = useState<[number, number]>([0, 1]);
  const disabled = busy !== null || !recompute || draft.variables.length === 0;
  const labelOf = (name: string) => variableLabel(name, choices);
  const unitOf = (name: string) => choices.find((c) => c.name === name || c.key === name)?.unit ?? "";
  const keys = draft.variables.map((v) => v.key);
  const mapWhy = mapProblem(keys[mapAxes[0]] ?? null, keys[mapAxes[1]] ?? null);
  const bands = list(probe?.bands);
  const suggested = bands.filter((b) => b.suggested);
  const issues = list(probe?.points)
    .filter((p) => p.state !== "ok" && p.state !== "constraint")
    .slice(0, 6);

  return (
    <section aria-label="Range check" className="flex flex-col gap-1.5">
      <h3 className="zorvi-caption font-medium text-fg-subtle">{RANGE_SECTION_TEXTS.title}</h3>
      {studies.length > 0 ? (
        <Choice
          label={RANGE_SECTION_TEXTS.study}
          value={chosen === null ? "*" : chosen === "" ? "-" : chosen}
          options={[
            ["*", RANGE_SECTION_TEXTS.every],
            ...studies.map((s) => [s.id, s.name] as const),
            ["-", RANGE_SECTION_TEXTS.none],
          ]}
          onChange={(v) => useRangeStore.setState({ studies: v === "*" ? null : v === "-" ? "" : v })}
        />
      ) : null}
      <div className="flex flex-wrap items-center gap-2">
        <Button size="xs" isDisabled={disabled} onPress={() => void checkRange()}>
          {RANGE_SECTION_TEXTS.check}
        </Button>
        <Button size="xs" isDisabled={disabled} onPress={() => void screenVariables()}>
          {RANGE_SECTION_TEXTS.screen}
        </Button>
        {busy ? (
          <span className="flex items-center gap-1">
            <Spinner /> {RANGE_SECTION_TEXTS.checking}
          </span>
        ) : null}
      </div>
      {draft.variables.length >= 2 ? (
        <div className="flex flex-wrap items-end gap-2">
          {([0, 1] as const).map((axis) => (
            <Choice
              key={axis}
              label={axis === 0 ? RANGE_SECTION_TEXTS.mapX : RANGE_SECTION_TEXTS.mapY}
              value={String(mapAxes[axis])}
              options={keys.map((k, i) => [String(i), choices.find((c) => c.key === k)?.label ?? k] as const)}
              onChange={(v) => setMapAxes(axis === 0 ? [Number(v), mapAxes[1]] : [mapAxes[0], Number(v)])}
            />
          ))}
          <Button
            size="xs"
            isDisabled={disabled || mapWhy !== null}
            onPress={() => void feasibilityMap(mapAxes[0], mapAxes[1])}
          >
            {RANGE_SECTION_TEXTS.map}
          </Button>
          {mapWhy ? <span className="zorvi-caption text-fg-subtle">{mapWhy}</span> : null}
        </div>
      ) : null}
      {error ? <ErrorAlert>{error}</ErrorAlert> : null}
      {probe ? (
        <div className="flex flex-col gap-1" data-testid="range-probe">
          <span>{probeSummary((probe.summary ?? {}) as JsonRecord, Number(probe.refs ?? 0))}</span>
          <AdjustedStart answer={probe} labelOf={labelOf} />
          {(probe.start as JsonRecord | undefined)?.state && (probe.start as JsonRecord).state !== "ok" ? (
            <span className="text-danger">
              {"The current values do not regenerate cleanly: " +
                String((probe.start as JsonRecord).error ?? "")}
            </span>
          ) : null}
          {bands.map((b, i) => {
            const name = String(b.variable ?? "");
            const label = labelOf(name);
            const note = String(b.note ?? "").replace(
              new RegExp("^" + name.replace(/\W/g, "\\$&") + "\\s*"),
              "",
            );
            const s = b.suggested as { lower: number; upper: number } | undefined;
            const key = choices.find((c) => c.name === name || c.key === name)?.key ?? name;
            return (
              <div key={i} className="flex flex-wrap items-center gap-2">
                <span className="font-medium">{label}</span>
                <span className="text-fg-subtle">{note}</span>
                {s ? (
                  <Button size="xs" intent="ghost" onPress={() => tighten(key, s.lower, s.upper)}>
                    {tightenText(s.lower, s.upper, unitOf(name))}
                  </Button>
                ) : null}
                {list(b.rows).map((row, j) => (
                  <Badge key={j} className={stateTone(row.state)}>
                    <span title={String(row.error ?? stateText(row.state))}>
                      {symbol(row.state) + " " + String(row.name ?? row.index ?? j)}
                    </span>
                  </Badge>
                ))}
              </div>
            );
          })}
          {suggested.length > 1 ? (
            <Button
              size="xs"
              className="self-start"
              onPress={() =>
                suggested.forEach((b) => {
                  const s = b.suggested as { lower: number; upper: number };
                  const name = String(b.variable);
                  tighten(
                    choices.find((c) => c.name === name || c.key === name)?.key ?? name,
                    s.lower,
                    s.upper,
                  );
                })
              }
            >
              {RANGE_SECTION_TEXTS.tightenAll}
            </Button>
          ) : null}
          <StateLegend />
          {issues.length > 0 ? (
            <div>
              <span className="font-medium">{RANGE_SECTION_TEXTS.issues}</span>
              {issues.map((p, i) => (
                <div key={i}>
                  <span className={stateTone(p.state)}>{symbol(p.state)}</span>{" "}
                  {Object.entries((p.values ?? {}) as JsonRecord)
                    .map(([n, v]) => labelOf(n) + " = " + formatValue(v))
                    .join(", ") +
                    ": " +
                    String(p.error ?? stateText(p.state))}
                </div>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
      {map ? <MapGrid map={map} labelOf={labelOf} /> : null}
      {screen ? <Screening screen={screen} labelOf={labelOf} /> : null}
    </section>
  );
}

function AdjustedStart({ answer, labelOf }: { answer: JsonRecord; labelOf: (n: string) => string }) {
  const adjusted = answer.start_adjusted as Record<string, { used: unknown; value: unknown }> | undefined;
  if (!adjusted || Object.keys(adjusted).length === 0) return null;
  return (
    <span className="text-fg-subtle">
      {"Checked around " +
        Object.entries(adjusted)
          .map(
            ([n, a]) =>
              labelOf(n) +
              " = " +
              formatValue(a.used) +
              " (now " +
              formatValue(a.value) +
              ", outside the bounds or off the step)",
          )
          .join(", ") +
        "."}
    </span>
  );
}

/** The point states and the topology mark, each in its own tone. */
function StateLegend() {
  return (
    <span className="zorvi-caption flex flex-wrap gap-x-3 text-fg-subtle" aria-label="Legend">
      {Object.values(POINT_STATES).map((s) => (
        <span key={s.text}>
          <span className={s.tone}>{s.symbol}</span> {s.text}
        </span>
      ))}
      <span>
        <span className="text-warn">{TOPOLOGY.symbol}</span> {TOPOLOGY.text}
      </span>
    </span>
  );
}

const MAP_CELL = 24;

function MapGrid({ map, labelOf }: { map: JsonRecord; labelOf: (n: string) => string }) {
  const xs = (map.xs ?? []) as number[];
  const ys = (map.ys ?? []) as number[];
  const cells = (map.cells ?? []) as JsonRecord[][];
  const xName = String(map.x);
  const yName = String(map.y);
  const x = labelOf(xName);
  const y = labelOf(yName);
  return (
    <figure className="flex flex-col gap-1" aria-label={RANGE_SECTION_TEXTS.map}>
      <span className="zorvi-caption text-fg-subtle">{mapAxisTitle(map, yName, y)}</span>
      <div
        className="inline-grid gap-px self-start"
        style={{ gridTemplateColumns: `auto repeat(${xs.length}, ${MAP_CELL}px)` }}
      >
        {ys
          .map((yv, j) => ({ yv, j }))
          .reverse()
          .flatMap(({ yv, j }) => [
            <span key={"y" + j} className="zorvi-caption self-center pr-1 text-right text-fg-subtle">
              {mapValue(map, yName, yv)}
            </span>,
            ...xs.map((xv, i) => {
              const c = cells[j]?.[i] ?? {};
              return (
                <span
                  key={j + "-" + i}
                  title={
                    x +
                    " = " +
                    mapValue(map, xName, xv) +
                    ", " +
                    y +
                    " = " +
                    mapValue(map, yName, yv) +
                    ": " +
                    String(c.error ?? stateText(c.state)) +
                    (c.topology ? " · topology " + String(c.topology) : "")
                  }
                  className={
                    "flex h-6 w-6 items-center justify-center bg-hover " +
                    stateTone(c.state) +
                    (c.topology ? " outline outline-1" : "")
                  }
                >
                  {symbol(c.state)}
                </span>
              );
            }),
          ])}
        <span />
        {xs.map((xv, i) => (
          <span
            key={"x" + i}
            className="zorvi-caption justify-self-center pt-0.5 text-fg-subtle"
            style={{ writingMode: "vertical-rl", transform: "rotate(180deg)" }}
          >
            {mapValue(map, xName, xv)}
          </span>
        ))}
      </div>
      <figcaption className="zorvi-caption text-fg-subtle">
        {mapAxisTitle(map, xName, x) + " · outlined: the topology changes"}
      </figcaption>
      <StateLegend />
      <AdjustedStart answer={map} labelOf={labelOf} />
    </figure>
  );
}

function Screening({ screen, labelOf }: { screen: JsonRecord; labelOf: (n: string) => string }) {
  const effects = (screen.effects ?? {}) as Record<string, JsonRecord[]>;
  const r2 = (screen.r2 ?? {}) as Record<string, unknown>;
  const negligible = Array.isArray(screen.negligible) ? (screen.negligible as string[]) : [];
  return (
    <div className="flex flex-col gap-1" aria-label="Screening">
      <AdjustedStart answer={screen} labelOf={labelOf} />
      {screen.message ? <span className="text-fg-subtle">{String(screen.message)}</span> : null}
      {Object.entries(effects).map(([metric, rows]) => (
        <div key={metric} className="flex flex-col gap-0.5">
          <span className="font-medium">{metric + " (fit R² " + formatValue(r2[metric]) + ")"}</span>
          {rows.map((e, i) => {
            const share = Math.max(0, Math.min(1, Number(e.share ?? 0)));
            const effect = Number(e.effect ?? 0);
            return (
              <div key={i} className="flex items-center gap-2" title="change across the variable's range">
                <span className="w-24 truncate">{labelOf(String(e.variable))}</span>
                <span className="h-2 flex-1 rounded bg-hover">
                  <span className="block h-2 rounded bg-action" style={{ width: share * 100 + "%" }} />
                </span>
                <span>
                  {(effect >= 0 ? "+" : "") +
                    formatValue(effect) +
                    " (" +
                    (Number(e.relative ?? 0) * 100).toFixed(1) +
                    " %)"}
                </span>
              </div>
            );
          })}
        </div>
      ))}
      {negligible.length > 0 ? (
        <div className="flex items-center gap-2">
          <span>
            {negligible.map(labelOf).join(", ") +
              (negligible.length === 1 ? " moves" : " move") +
              " no metric."}
          </span>
          <Button size="xs" intent="ghost" onPress={() => dropVariables(negligible)}>
            Drop
          </Button>
        </div>
      ) : null}
    </div>
  );
}

/** The slider under a variable: previews the model at a value; the probe's band shows beneath. */
export function ScrubSlider({
  choice,
  lower,
  upper,
  index,
}: {
  choice: VariableChoice;
  lower: number;
  upper: number;
  index: number;
}) {
  const scrubbed = useRangeStore((s) => s.scrub[choice.key]);
  const band = useRangeStore((s) => list(s.probe?.bands).find((b) => b.variable === choice.name));
  const lo = choice.configuration ? 0 : lower;
  const hi = choice.configuration ? (choice.rows?.length ?? 1) - 1 : upper;
  if (!(lo < hi)) return null;
  const step = scrubStep(lo, hi, choice);
  const shown = scrubbed ?? choice.value ?? lo;
  const whole = choice.integer || choice.configuration === true;
  const text = choice.configuration
    ? (choice.rows?.[shown] ?? String(shown))
    : formatValue(shown) + (choice.unit ? " " + choice.unit : "");
  return (
    <div className="flex flex-col gap-0.5">
      <div className="flex items-center gap-2">
        <input
          type="range"
          aria-label={"Scrub " + choice.label}
          min={lo}
          max={hi}
          step={step}
          value={shown}
          className="flex-1"
          onChange={(e) => scrubTo(choice, snapScrub(Number(e.target.value), lo, step, whole))}
        />
        <span className={scrubbed === undefined ? "text-fg-subtle" : ""}>{text}</span>
        {scrubbed !== undefined ? (
          <Button size="xs" intent="ghost" onPress={clearScrub}>
            {"Show the current model (variable " + (index + 1) + ")"}
          </Button>
        ) : null}
      </div>
      {band ? <BandBar band={band} lower={lo} upper={hi} unit={choice.unit} /> : null}
    </div>
  );
}

function BandBar({
  band,
  lower,
  upper,
  unit,
}: {
  band: JsonRecord;
  lower: number;
  upper: number;
  unit: string;
}) {
  const { ticks, topology, feasible } = bandMarks(band, lower, upper, unit);
  return (
    <div className="relative h-7" aria-label="Range band">
      {topology.map((t, i) => (
        <span
          key={"t" + i}
          className="absolute top-0 -translate-x-1/2 text-[8px] leading-none text-warn"
          style={{ left: t.left + "%" }}
          title={t.title}
        >
          {TOPOLOGY.symbol}
        </span>
      ))}
      <div className="absolute inset-x-0 top-2.5 h-2 overflow-hidden rounded bg-hover">
        {feasible ? (
          <span
            className="absolute inset-y-0 bg-success/40"
            style={{ left: feasible[0] + "%", width: feasible[1] - feasible[0] + "%" }}
          />
        ) : null}
        {list(band.failures).map((f, i) => {
          const seg = failureSegment(f as unknown as BandFailure, lower, upper);
          return (
            <span
              key={i}
              className="absolute inset-y-0 bg-danger"
              style={{ left: seg.left + "%", width: seg.width + "%" }}
              title={String(f.error ?? stateText(f.state))}
            />
          );
        })}
      </div>
      {ticks.map((t, i) => (
        <span
          key={i}
          className={"absolute top-5 -translate-x-1/2 text-[8px] leading-none " + stateTone(t.state)}
          style={{ left: t.left + "%" }}
          title={t.title}
        >
          {symbol(t.state)}
        </span>
      ))}
    </div>
  );
}
