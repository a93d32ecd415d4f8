/** Rubber (hyperelastic) constants of the Tables & curves tab, with Neo-Hooke from E and ν. */
import { type TabProps } from "./editorParts";
import { useState } from "react";
import { Button } from "../ui/Button";
import { YOUNGS, POISSON } from "./catalogue";
import { neoHookeFromENu } from "./curves";
import { Choice, Labelled, NumberInput } from "../ui/plainFields";
import { storedNumber } from "./values";
import type { Hyperelastic } from "./types";

export function RubberSection({ draft, change }: TabProps) {
  const rubber = draft.hyperelastic ?? null;
  const [note, setNote] = useState<string | null>(null);
  const setRubber = (next: Hyperelastic | null) => change({ ...draft, hyperelastic: next });
  return (
    <section className="flex flex-col gap-2">
      <h4 className="zorvi-subtitle">Rubber (hyperelastic)</h4>
      <Labelled label="Model">
        <Choice
          label="Model"
          value={rubber?.model ?? "off"}
          className="max-w-xs"
          options={[
            ["off", "Off"],
            ["neo_hooke", "Neo-Hooke"],
            ["mooney_rivlin", "Mooney-Rivlin"],
          ]}
          onChange={(model) =>
            setRubber(
              model === "off"
                ? null
                : {
                    c10: 0.5,
                    c01: 0,
                    d1: 0.01,
                    ...(rubber ?? {}),
                    model,
                    ...(model === "neo_hooke" ? { c01: 0 } : {}),
                  },
            )
          }
        />
      </Labelled>
      {rubber ? (
        <div className="flex flex-wrap items-end gap-2">
          {(
            [
              ["c10", "C10, MPa"],
              ["c01", "C01, MPa"],
              ["d1", "D1, 1/MPa"],
            ] as const
          ).map(([key, label]) =>
            key === "c01" && rubber.model === "neo_hooke" ? null : (
              <Labelled key={key} label={label}>
                <NumberInput
                  label={label}
                  value={rubber[key] ?? 0}
                  onCommit={(v) => setRubber({ ...rubber, [key]: v ?? 0 })}
                />
              </Labelled>
            ),
          )}
          <Button
            size="xs"
            intent="outline"
            onPress={() => {
              const made = neoHookeFromENu(storedNumber(draft, YOUNGS), storedNumber(draft, POISSON));
              if ("error" in made) return setNote(made.error);
              setNote(null);
              setRubber({ ...rubber, c10: made.c10, d1: made.d1 });
            }}
          >
            Neo-Hooke from E and ν
          </Button>
        </div>
      ) : null}
      {note ? <p className="zorvi-caption text-danger">{note}</p> : null}
    </section>
  );
}
