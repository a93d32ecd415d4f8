/** The Tables & curves tab: values over temperature, the stress-strain curves, cyclic hardening and rubber. */
import { EDITOR_TEXTS } from "./editorTexts";
import { IssueList, isRoom, type TabProps } from "./editorParts";
import { CyclicSection } from "./CyclicSection";
import { RubberSection } from "./RubberSection";
import { useState } from "react";
import { Button } from "../ui/Button";
import { TABLE_PROPERTIES, YIELD, YOUNGS } from "./catalogue";
import { CurveChart } from "./charts";
import { bilinearCurve, curveProblem, DEFAULT_TANGENT, parseTable, TABLE_COLUMNS, tableText } from "./curves";
import { Choice, Labelled, Lines, NumberInput } from "../ui/plainFields";
import { type MaterialBackend } from "./actions";
import { storedNumber } from "./values";

export function TablesTab({ draft, change, issues, backend }: TabProps & { backend: MaterialBackend }) {
  const tables = draft.temperature_tables ?? [];
  const curves = draft.stress_strain ?? [];
  const roomIndex = curves.findIndex((c) => isRoom(c.temperature));
  const room = roomIndex >= 0 ? curves[roomIndex] : null;
  const youngs = storedNumber(draft, YOUNGS);
  const [tangent, setTangent] = useState<number | null>(DEFAULT_TANGENT);
  const [curveError, setCurveError] = useState<string | null>(null);
  /** Typed lines that did not read as a table, by the field they were typed in. */
  const [lineErrors, setLineErrors] = useState<Record<string, string>>({});
  const lineError = (field: string, error: string | null) =>
    setLineErrors((errors) => {
      const next = { ...errors };
      if (error === null) delete next[field];
      else next[field] = error;
      return next;
    });
  const [newTemperature, setNewTemperature] = useState<number | null>(400);
  const { source } = { source: Object.keys(draft.sources ?? {})[0] ?? null };

  const setTable = (property: string, unit: string, scale: number, text: string) => {
    const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.overTemperature, factor: scale });
    lineError(property, error);
    if (points === null) return;
    const rest = tables.filter((t) => t.property !== property);
    const old = tables.find((t) => t.property === property);
    const next =
      points.length === 0
        ? rest
        : [
            ...rest,
            {
              ...(old ?? { source }),
              property,
              unit,
              points,
            },
          ];
    change({ ...draft, temperature_tables: next });
  };
  const setCurves = (next: typeof curves) => change({ ...draft, stress_strain: next });
  const setRoom = (text: string, kind = room?.kind ?? "engineering") => {
    const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.curve });
    if (points === null) return setCurveError(error);
    const problem = points.length === 0 ? null : curveProblem(points, youngs);
    setCurveError(problem);
    if (problem) return;
    const others = curves.filter((_, i) => i !== roomIndex);
    setCurves(points.length === 0 ? others : [{ ...(room ?? { source }), kind, points }, ...others]);
  };

  return (
    <div className="flex flex-col gap-4">
      <section className="flex flex-col gap-2">
        <h4 className="zorvi-subtitle">Over temperature</h4>
        <p className="zorvi-caption">{EDITOR_TEXTS.tableHelp}</p>
        <div className="grid grid-cols-1 gap-3 xl:grid-cols-2">
          {TABLE_PROPERTIES.map((tp) => {
            const table = tables.find((t) => t.property === tp.property);
            const shownPoints = (table?.points ?? []).map(([t, v]) => [t, v / tp.scale] as [number, number]);
            return (
              <div key={tp.property} className="flex flex-col gap-1">
                <Lines
                  label={tp.label + (tp.shownUnit ? " (" + tp.shownUnit + ")" : "")}
                  value={tableText(table?.points ?? [], tp.scale)}
                  rows={4}
                  onCommit={(text) => setTable(tp.property, tp.unit, tp.scale, text)}
                />
                {lineErrors[tp.property] ? (
                  <p className="zorvi-caption text-danger">{lineErrors[tp.property]}</p>
                ) : null}
                <CurveChart
                  title={tp.label}
                  xLabel="°C"
                  yLabel={tp.shownUnit}
                  series={[{ name: tp.label, points: shownPoints }]}
                />
              </div>
            );
          })}
        </div>
        <IssueList issues={issues.filter((i) => i.path.startsWith("temperature_tables"))} />
      </section>

      <section className="flex flex-col gap-2">
        <h4 className="zorvi-subtitle">Stress-strain curve (plasticity)</h4>
        <p className="zorvi-caption">{EDITOR_TEXTS.curveHelp}</p>
        <div className="flex flex-wrap items-end gap-2">
          <Labelled label="Values">
            <Choice
              label="Values"
              value={room?.kind ?? "engineering"}
              options={[
                ["engineering", "Engineering"],
                ["true", "True"],
              ]}
              onChange={(kind) =>
                room && setCurves(curves.map((c, i) => (i === roomIndex ? { ...c, kind } : c)))
              }
            />
          </Labelled>
          <Labelled label="Bilinear: tangent modulus, MPa">
            <NumberInput label="tangent modulus, MPa" value={tangent} onCommit={setTangent} />
          </Labelled>
          <Button
            size="xs"
            intent="outline"
            onPress={() => {
              const points = bilinearCurve(youngs, storedNumber(draft, YIELD), tangent ?? DEFAULT_TANGENT);
              if (points === null) {
                setCurveError(
                  youngs === undefined
                    ? "Young's modulus is needed first"
                    : "needs E, the yield strength and a tangent below E",
                );
                return;
              }
              setCurveError(null);
              const others = curves.filter((_, i) => i !== roomIndex);
              // The bilinear points are true stresses and strains.
              setCurves([{ ...(room ?? { source }), kind: "true", points }, ...others]);
            }}
          >
            Make bilinear
          </Button>
        </div>
        <Lines label="strain, MPa" value={tableText(room?.points ?? [])} onCommit={(text) => setRoom(text)} />
        {curveError ? <p className="zorvi-caption text-danger">{curveError}</p> : null}
        <CurveChart
          title="Stress-strain"
          xLabel="strain"
          yLabel="MPa"
          series={curves.map((c) => ({
            name: isRoom(c.temperature) ? "20 °C" : c.temperature + " °C",
            points: c.points,
          }))}
        />
        <h5 className="zorvi-caption text-fg-subtle">Curves at other temperatures</h5>
        {curves.map((c, i) =>
          i === roomIndex ? null : (
            <div key={i} className="flex items-start gap-2">
              <div className="flex flex-col gap-0.5">
                <Lines
                  label={"Curve at " + c.temperature + " °C"}
                  value={tableText(c.points)}
                  rows={3}
                  onCommit={(text) => {
                    const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.curve });
                    lineError("curve " + i, error);
                    if (points !== null) setCurves(curves.map((x, k) => (k === i ? { ...x, points } : x)));
                  }}
                />
                {lineErrors["curve " + i] ? (
                  <p className="zorvi-caption text-danger">{lineErrors["curve " + i]}</p>
                ) : null}
              </div>
              <Button size="xs" intent="ghost" onPress={() => setCurves(curves.filter((_, k) => k !== i))}>
                {"Remove curve at " + c.temperature + " °C"}
              </Button>
            </div>
          ),
        )}
        <div className="flex items-end gap-2">
          <Labelled label="Temperature (°C)">
            <NumberInput
              label="Curve temperature"
              step={50}
              value={newTemperature}
              onCommit={setNewTemperature}
            />
          </Labelled>
          <Button
            size="xs"
            intent="outline"
            isDisabled={room === null || newTemperature === null}
            onPress={() =>
              room &&
              newTemperature !== null &&
              setCurves([...curves, { ...room, temperature: newTemperature }])
            }
          >
            Add curve
          </Button>
        </div>
      </section>

      <CyclicSection draft={draft} change={change} issues={issues} backend={backend} />
      <RubberSection draft={draft} change={change} issues={issues} />
      <IssueList
        issues={issues.filter((i) =>
          ["stress_strain", "cyclic", "hyperelastic"].some((p) => i.path.startsWith(p)),
        )}
      />
    </div>
  );
}
