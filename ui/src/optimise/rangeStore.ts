// Probing the draft's ranges, page-wide: scrubbed values and their preview, the last probe,
// map and screening answers. An edit of the document drops all of them, and answers to
// requests made before it.

import { call, type Method, rpc } from "../backend";
import { errorText } from "../base/errors";
import { optimiseBackend, optimiseState, setDraft } from "./optimiseStore";
import { studyChoices, variableChoices, type JsonRecord, type VariableChoice } from "./optimiseRules";
import { Generations, mapProblem, probeRequest, RANGE_TEXTS, scrubExpression } from "./rangeRules";
import { initialRangeState, rangeState, useRangeStore, type Busy, type RangeState } from "./optimiseState";

export { initialRangeState, rangeState, useRangeStore, type Busy, type RangeState } from "./optimiseState";

const set = (patch: Partial<RangeState>) => useRangeStore.setState(patch);

const PROBE_TIMEOUT_MS = 900_000;
export const SCRUB_PREVIEW_MS = 150;

const generations = new Generations();
let scrubTimer: ReturnType<typeof setTimeout> | null = null;

function stopScrubPreview(): void {
  if (scrubTimer !== null) clearTimeout(scrubTimer);
  scrubTimer = null;
}

/** The document or its revision changed: what was probed or scrubbed no longer holds. */
export function documentChanged(): void {
  generations.next();
  stopScrubPreview();
  const { scrub, studies } = rangeState();
  if (Object.keys(scrub).length > 0) optimiseBackend().preview(null);
  set({ ...initialRangeState(), studies });
}

function problem() {
  const b = optimiseBackend();
  const doc = b.document();
  return { choices: variableChoices(doc), studies: studyChoices(doc), docId: b.docId() ?? "" };
}

async function ask(
  kind: Exclude<Busy, null>,
  m: Method<string, JsonRecord, JsonRecord>,
  extra: (params: JsonRecord) => JsonRecord | string,
) {
  const checked = probeRequest(optimiseState().draft, problem());
  if (!checked.ok) {
    set({ error: checked.error });
    return;
  }
  const more = extra(checked.params);
  if (typeof more === "string") {
    set({ error: more });
    return;
  }
  const { studies } = rangeState();
  const params: JsonRecord = {
    doc_id: checked.params.doc_id,
    variables: checked.params.variables,
    constraints: checked.params.constraints ?? [],
    ...(studies !== null && kind !== "screen" ? { studies: studies === "" ? [] : [studies] } : {}),
    ...more,
  };
  const taken = generations.take();
  set({ busy: kind, error: null });
  try {
    const answer = await call(optimiseBackend(), m, params, PROBE_TIMEOUT_MS);
    if (generations.fresh(taken)) set({ [kind]: answer, busy: null } as Partial<RangeState>);
  } catch (error) {
    if (generations.fresh(taken)) set({ error: errorText(error), busy: null });
  }
}

export const checkRange = () => ask("probe", rpc.optimize.probe, () => ({}));

export const screenVariables = () =>
  ask("screen", rpc.optimize.screen, (params) => {
    const metrics = params.metrics as JsonRecord[] | undefined;
    if (!metrics || metrics.length === 0) return RANGE_TEXTS.noTarget;
    return { metrics, samples: 12 };
  });

/** The feasibility map over the draft's variables at positions x and y. */
export const feasibilityMap = (x: number, y: number) =>
  ask("map", rpc.optimize.probe_map, (params) => {
    const variables = params.variables as JsonRecord[];
    const keys = optimiseState().draft.variables.map((v) => v.key);
    const why = mapProblem(keys[x] ?? null, keys[y] ?? null);
    if (why) return why;
    return { variables: [variables[x], variables[y]], steps: 6 };
  });

/** Stores a scrubbed value and previews it once the slider has rested. */
export function scrubTo(choice: VariableChoice, value: number): void {
  set({ scrub: { ...rangeState().scrub, [choice.key]: value } });
  stopScrubPreview();
  scrubTimer = setTimeout(() => {
    scrubTimer = null;
    optimiseBackend().preview(scrubOp(choice, value));
  }, SCRUB_PREVIEW_MS);
}

export function scrubOp(choice: VariableChoice, value: number): JsonRecord {
  if (choice.configuration) {
    const doc = optimiseBackend().document();
    const table = doc?.configurations?.find((t) => (t.component ?? null) === choice.component);
    return { op: "configuration.activate", configuration_id: table?.rows?.[value]?.id ?? "" };
  }
  return {
    op: "param.set",
    name: choice.name,
    expression: scrubExpression(value, choice.unit),
    ...(choice.component ? { component: choice.component } : {}),
  };
}

export function clearScrub(): void {
  stopScrubPreview();
  set({ scrub: {} });
  optimiseBackend().preview(null);
}

/** Narrows a variable's bounds to the probe's suggestion. */
export function tighten(key: string, lower: number, upper: number): void {
  setDraft((d) => ({
    ...d,
    variables: d.variables.map((v) =>
      v.key === key ? { ...v, lower: String(lower), upper: String(upper) } : v,
    ),
  }));
}
