import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialOptimiseState, setDraft, setOptimiseBackend, useOptimiseStore } from "./optimiseStore";
import { variableChoices } from "./optimiseRules";
import {
  checkRange,
  documentChanged,
  feasibilityMap,
  initialRangeState,
  rangeState,
  screenVariables,
  scrubTo,
  SCRUB_PREVIEW_MS,
  useRangeStore,
} from "./rangeStore";
import { RANGE_TEXTS } from "./rangeRules";
import { scripted } from "./testing";

const twoVariables = (second = "r") =>
  setDraft((d) => ({
    ...d,
    variables: [
      { key: "t", lower: "1", upper: "3", steps: "" },
      { key: second, lower: "0.5", upper: "2", steps: "" },
    ],
  }));

beforeEach(() => {
  useOptimiseStore.setState(initialOptimiseState());
  useRangeStore.setState(initialRangeState());
});
afterEach(() => {
  setOptimiseBackend(null);
  vi.useRealTimers();
});

describe("probing the ranges", () => {
  it("drops a probe answered after the document changed", async () => {
    let answer: (value: unknown) => void = () => {};
    const fake = scripted({ "optimize.probe": () => new Promise((resolve) => (answer = resolve)) });
    setOptimiseBackend(fake.backend);
    twoVariables();
    const asked = checkRange();
    await vi.waitFor(() => expect(fake.calls.map(([m]) => m)).toEqual(["optimize.probe"]));
    expect(fake.calls[0][1]).toMatchObject({ doc_id: "d1", constraints: [] });
    documentChanged();
    answer({ summary: { points: 3, ok: 3 } });
    await asked;
    expect(rangeState().probe).toBe(null);
  });

  it("keeps a probe answered for the document as it is", async () => {
    const fake = scripted({ "optimize.probe": () => ({ summary: { points: 3, ok: 3 } }) });
    setOptimiseBackend(fake.backend);
    twoVariables();
    await checkRange();
    expect(rangeState()).toMatchObject({ probe: { summary: { points: 3 } }, busy: null, error: null });
  });

  it("asks nothing for a map of one variable twice or a screening without targets", async () => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    twoVariables();
    await feasibilityMap(0, 0);
    expect(rangeState().error).toBe(RANGE_TEXTS.sameMapVariable);
    setDraft((d) => ({ ...d, targets: [] }));
    await screenVariables();
    expect(rangeState().error).toBe(RANGE_TEXTS.noTarget);
    expect(fake.calls).toEqual([]);
  });

  it("previews a scrubbed value 150 ms after the last move", () => {
    vi.useFakeTimers();
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    const t = variableChoices(fake.backend.document()).find((c) => c.key === "t")!;
    scrubTo(t, 11);
    vi.advanceTimersByTime(SCRUB_PREVIEW_MS - 1);
    scrubTo(t, 12.5);
    vi.advanceTimersByTime(SCRUB_PREVIEW_MS - 1);
    expect(fake.previews).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(fake.previews).toEqual([{ op: "param.set", name: "t", expression: "12.5 mm" }]);
    expect(rangeState().scrub).toEqual({ t: 12.5 });
    documentChanged();
    expect(rangeState().scrub).toEqual({});
    expect(fake.previews.at(-1)).toBe(null);
  });
});
