// The interference check: which components, inside one component too,
// touching pairs; "Check" asks once and lists the overlapping pairs.
import { useEffect } from "react";
import { registryState } from "../selection";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ErrorAlert } from "../ui/Feedback";
import { cx } from "../ui/cx";
import { useInterferenceStore } from "./interferenceModel";
import { interferenceSummary, pairText } from "./interferenceTexts";
import { ComponentPicker } from "./panelFields";
import { interferenceModel } from "./panelModels";

export const INTERFERENCE_TEXTS = {
  components: "components (none: all)",
  withinParts: "Also inside one component",
  touching: "List touching pairs",
  check: "Check",
  checking: "Checking…",
  all: "all",
} as const;

/** The highlight layer of the interfering bodies. */
export const INTERFERENCE_LAYER = "assembly:interference";

export function InterferencePanel() {
  const state = useInterferenceStore();
  const revision = useMainStore((s) => s.revision);
  const doc = useMainStore((s) => s.document);
  useEffect(() => interferenceModel.revisionChanged(revision), [revision]);
  useEffect(() => () => interferenceModel.reset(), []);
  const { answer, selected } = state;
  // The selected pair's bodies, or every pair's while none is selected.
  useEffect(() => {
    const pairs = answer ? (selected !== null ? [answer.pairs[selected]] : answer.pairs) : [];
    const ids = [...new Set(pairs.flatMap((p) => (p ? [p.a, p.b] : [])))];
    const refs = ids.map((id) => ({ bodyId: id, kind: "body" as const, name: id }));
    registryState().setExtra(INTERFERENCE_LAYER, refs.length > 0 ? [{ refs, style: "highlight" }] : null);
  }, [answer, selected]);
  useEffect(() => () => registryState().setExtra(INTERFERENCE_LAYER, null), []);
  return (
    <div className="flex flex-col gap-2 p-2">
      <ComponentPicker
        label={INTERFERENCE_TEXTS.components}
        paths={state.occurrences}
        topLevel
        emptyText={INTERFERENCE_TEXTS.all}
        onChange={(occurrences) => state.set({ occurrences })}
      />
      {(
        [
          ["withinParts", INTERFERENCE_TEXTS.withinParts, state.withinParts],
          ["touching", INTERFERENCE_TEXTS.touching, state.touching],
        ] as const
      ).map(([key, label, on]) => (
        <label key={key} className="zorvi-body-s flex items-center gap-2">
          <input
            type="checkbox"
            className="size-3.5 accent-[var(--q-signal)]"
            checked={on}
            onChange={(event) => state.set({ [key]: event.target.checked })}
          />
          {label}
        </label>
      ))}
      <Button isDisabled={state.busy} onPress={() => void interferenceModel.check()}>
        {state.busy ? INTERFERENCE_TEXTS.checking : INTERFERENCE_TEXTS.check}
      </Button>
      {state.error !== null ? <ErrorAlert>{state.error}</ErrorAlert> : null}
      {answer ? (
        <>
          <p className="zorvi-body-s text-fg">{interferenceSummary(answer)}</p>
          <ul className="flex flex-col">
            {answer.pairs.map((pair, index) => {
              const text = pairText(doc, pair);
              return (
                <li key={index}>
                  <button
                    type="button"
                    aria-pressed={state.selected === index}
                    className={cx(
                      "zorvi-body-s flex w-full justify-between gap-2 rounded-mark px-1 text-left hover:bg-raised",
                      state.selected === index && "bg-raised",
                    )}
                    onClick={() => state.set({ selected: state.selected === index ? null : index })}
                  >
                    <span>{text.names}</span>
                    <span className="text-fg-muted">{text.volume}</span>
                  </button>
                </li>
              );
            })}
          </ul>
        </>
      ) : null}
    </div>
  );
}
