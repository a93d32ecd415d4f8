// @vitest-environment jsdom
// The results panel as its host draws it: named after the study, and giving way to every
// dialog but the solver back-ends.
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mainState } from "../../store";
import { mountRoot, unmountRoot } from "../../base/domTesting";
import { setFeaHost } from "../feaApi";
import { feaState, type FeaDialog } from "../feaStore";
import { ScriptedHost } from "../scriptedHost";
import { RESULTS_PANEL_TEST_ID, ResultsPanelHost } from "./ResultsPanel";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

let root: Root;
let container: HTMLElement;

beforeEach(() => {
  setFeaHost(new ScriptedHost());
  feaState().reset();
  mainState().set({
    docId: "doc-1",
    workspace: "FEA",
    document: {
      id: "doc-1",
      name: "Doc",
      fea_studies: [{ id: "s1", name: "Bracket", analysis: "static" }],
    } as never,
  });
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

const panel = () => container.querySelector(`[data-testid="${RESULTS_PANEL_TEST_ID}"]`);

describe("the results panel host", () => {
  it.each<[string, boolean, FeaDialog | null]>([
    ["no dialog", true, null],
    ["the solver back-ends", true, { kind: "solvers" }],
    ["a contact dialog", false, { kind: "contact", studyId: "s1" }],
    ["the study dialog", false, { kind: "study", studyId: "s1" }],
  ])("in view results with %s open: shown %s", (_, shown, dialog) => {
    feaState().set({ studyId: "s1", view: "results", dialog });
    act(() => root.render(<ResultsPanelHost />));
    expect(panel() !== null).toBe(shown);
    if (shown) expect(panel()?.textContent).toContain("Results: Bracket");
  });
});
