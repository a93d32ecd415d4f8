/** Cyclic hardening of the Tables & curves tab: the model, back stresses, Voce terms and the fits. */
import { isRoom, type TabProps } from "./editorParts";
import { useState } from "react";
import { Button } from "../ui/Button";
import { parseTable, TABLE_COLUMNS, tableText } from "./curves";
import { Choice, Labelled, Lines, NumberInput } from "../ui/plainFields";
import { formatSignificant } from "./format";
import { rpc } from "../backend";
import { ask, type MaterialBackend } from "./actions";
import type { Cyclic } from "./types";

type Hardening = "off" | "kinematic" | "curve" | "voce";

export function CyclicSection({ draft, change, backend }: TabProps & { backend: MaterialBackend }) {
  const cyclic = draft.cyclic ?? null;
  const [terms, setTerms] = useState(2);
  const [loops, setLoops] = useState("");
  const [fitNote, setFitNote] = useState<string | null>(null);
  const hardening: Hardening = !cyclic
    ? "off"
    : cyclic.isotropic === "voce"
      ? "voce"
      : cyclic.isotropic === "curve"
        ? "curve"
        : "kinematic";
  const setCyclic = (next: Cyclic | null) => change({ ...draft, cyclic: next });
  const base = (): Cyclic => cyclic ?? { backstresses: [[1000, 10]], isotropic: "none" };
  const fit = async (kind: "monotonic" | "cyclic") => {
    const room = (draft.stress_strain ?? []).find((c) => isRoom(c.temperature));
    const loopTable = parseTable(loops, { columns: TABLE_COLUMNS.loops });
    if (kind === "cyclic" && loopTable.points === null) return setFitNote(loopTable.error);
    const points = kind === "monotonic" ? (room?.points ?? []) : (loopTable.points ?? []);
    const answer = await ask(backend, rpc.materials.fit_cyclic, { kind, points, terms });
    if (!answer?.backstresses) return;
    setCyclic({ ...base(), backstresses: answer.backstresses });
    const error = (answer.max_error ?? 0) * 100;
    setFitNote(
      error > 5 ? "fitted within " + formatSignificant(error) + " % (more back stresses fit closer)" : null,
    );
  };
  return (
    <section className="flex flex-col gap-2">
      <h4 className="zorvi-subtitle">Cyclic hardening</h4>
      <Labelled label="Hardening">
        <Choice<Hardening>
          label="Hardening"
          value={hardening}
          className="max-w-xs"
          options={[
            ["off", "Isotropic"],
            ["kinematic", "Kinematic"],
            ["curve", "Combined (curve)"],
            ["voce", "Combined (Voce)"],
          ]}
          onChange={(next) => {
            if (next === "off") return setCyclic(null);
            const isotropic = next === "voce" ? "voce" : next === "curve" ? "curve" : "none";
            const update: Cyclic = { ...base(), isotropic };
            if (next === "voce") {
              update.q = update.q ?? 0;
              update.b = update.b ?? 10;
            }
            setCyclic(update);
          }}
        />
      </Labelled>
      {cyclic ? (
        <>
          <Lines
            label="Back stresses (C MPa, γ)"
            rows={4}
            value={tableText(cyclic.backstresses)}
            onCommit={(text) => {
              const { points } = parseTable(text, { columns: TABLE_COLUMNS.backStresses, increasing: false });
              if (
                points !== null &&
                points.length >= 1 &&
                points.length <= 4 &&
                points.every(([c, g]) => c > 0 && g >= 0)
              ) {
                setCyclic({ ...cyclic, backstresses: points });
              }
            }}
          />
          {hardening === "voce" ? (
            <div className="flex gap-2">
              <Labelled label="q, MPa">
                <NumberInput
                  label="q, MPa"
                  value={cyclic.q ?? 0}
                  onCommit={(q) => setCyclic({ ...cyclic, q: q ?? 0 })}
                />
              </Labelled>
              <Labelled label="b">
                <NumberInput
                  label="b"
                  value={cyclic.b ?? 10}
                  onCommit={(b) => setCyclic({ ...cyclic, b: b ?? 10 })}
                />
              </Labelled>
            </div>
          ) : null}
          <div className="flex flex-wrap items-end gap-2">
            <Labelled label="Fit">
              <Choice
                label="Number of back stresses"
                value={String(terms)}
                options={["1", "2", "3", "4"].map((n) => [n, n] as const)}
                onChange={(n) => setTerms(Number(n))}
              />
            </Labelled>
            <Button size="xs" intent="outline" onPress={() => void fit("monotonic")}>
              Fit to the curve
            </Button>
            <Button size="xs" intent="outline" onPress={() => void fit("cyclic")}>
              Fit to the loops
            </Button>
          </div>
          <Lines label="εp amplitude, σ amplitude MPa" rows={3} value={loops} onCommit={setLoops} />
          {fitNote ? <p className="zorvi-caption text-warn">{fitNote}</p> : null}
        </>
      ) : null}
    </section>
  );
}
