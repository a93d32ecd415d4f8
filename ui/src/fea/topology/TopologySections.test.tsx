// @vitest-environment jsdom
// A topology study in the study dialog: its sections, what OK says of the
// setup, splitting and removing load cases, manufacturing switches, and the
// region preview's calls; the summary of the Solution node.
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { opsSchema } from "../../schema/opsSchema";
import { mainState } from "../../store";
import { ConfirmProvider } from "../../ui/Dialog";
import { setFeaHost } from "../feaApi";
import { feaState, type FeaDialog } from "../feaStore";
import { ScriptedHost } from "../scriptedHost";
import { solutionSummary } from "../solutionSummary";
import { StudyDialog } from "../StudyDialog";
import { newDraft } from "../studyDraft";
import { mountRoot, unmountRoot } from "../../base/domTesting";
import { loadOpsSchema } from "../../schema";

// Studies are read with the embedded schema, which the page loads before it shows a document.
await loadOpsSchema();

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;
(globalThis as { CSS?: { escape?: (text: string) => string } }).CSS ??= {
  escape: (text: string) => text.replace(/[^\w-]/g, (c) => "\\" + c),
};

type Rec = Record<string, unknown>;

let host: ScriptedHost;
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  host = new ScriptedHost().answer("fea.study_status", { jobs: [] });
  setFeaHost(host);
  feaState().reset();
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

const LOADS = [
  { id: "f1", name: "Push", kind: "force" },
  { id: "s1", name: "Base", kind: "fixed" },
];

function showStudy(study: Rec | null, request: Partial<Extract<FeaDialog, { kind: "study" }>> = {}) {
  mainState().set({
    docId: "doc-1",
    document: { id: "doc-1", name: "Doc", fea_studies: study ? [study] : [] } as never,
  });
  const dialog: Extract<FeaDialog, { kind: "study" }> = study
    ? { kind: "study", studyId: String(study.id), ...request }
    : { kind: "study", analysis: "topology", ...request };
  feaState().openDialog(dialog);
  act(() =>
    root.render(
      <ConfirmProvider>
        <StudyDialog request={dialog} />
      </ConfirmProvider>,
    ),
  );
}

const dialog = () => container.querySelector<HTMLElement>('[data-testid="fea-study-dialog"]')!;
const okTip = () => container.querySelector<HTMLElement>('[data-testid="fea-study-ok"]')!.title;
const section = (title: string) => dialog().querySelector<HTMLElement>(`section[aria-label="${title}"]`);
const button = (text: string, within: HTMLElement = dialog()) =>
  [...within.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text)!;
const press = (target: HTMLElement) => act(() => target.click());
const input = (label: string) => dialog().querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;

/** Types a value and leaves the field, as the listed records take a number. */
function enter(field: HTMLInputElement, text: string) {
  act(() => {
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.blur();
  });
}

const DRAWN = { timeout: 60_000 };

describe("topology sections of the study dialog", DRAWN, () => {
  it("opens a new topology study with its sections and one volume fraction of 0.3", () => {
    showStudy(null);
    for (const title of ["Design space", "Load cases", "Objective and constraints", "Manufacturing"])
      expect(section(title), title).not.toBeNull();
    expect(dialog().textContent).toContain(
      "every body of the study is design space (save the study to choose per body)",
    );
    expect(input("Value of constraint 1").value).toBe("0.3");
    expect(section("Load cases")!.textContent).toContain(
      "Add the loads and supports first: then split them into load cases here.",
    );
    // Nothing is saved yet: the preview waits for the study.
    expect(button("Preview regions").disabled).toBe(true);
    expect(dialog().textContent).toContain("save the study to preview its regions");
    expect(okTip()).toBe("");
  });

  it("names the missing constraint of a mass objective on OK", () => {
    showStudy({ id: "t1", name: "Arm", analysis: "topology", topology: { objective: { kind: "mass" } } });
    expect(okTip()).toBe(
      "Fix topology.constraints (Model tab): minimising the mass needs a stress, displacement, compliance or frequency constraint",
    );
    // A stress limit is what it needs.
    press(button("Add constraint"));
    expect(input("Value of constraint 2").value).toBe("200");
    expect(okTip()).toBe("");
  });

  it("splits into cases, and removing the case a stress constraint names puts it on every case", () => {
    showStudy({
      id: "t1",
      name: "Arm",
      analysis: "topology",
      loads: LOADS,
      topology: {
        load_cases: [{ id: "lc-a", name: "Up", loads: ["f1", "s1"], weight: 1 }],
        constraints: [{ kind: "stress", value: 200, load_case: "lc-a" }],
      },
    });
    const cases = section("Load cases")!;
    press(button("Add load case", cases));
    expect(input("Name of load case 2").value).toBe("Load case 2");
    // The second case holds the supports only: a case needs a load.
    expect(okTip()).toBe("Fix topology.load_cases (Model tab): every load case needs a load");
    press(button("Remove", input("Name of load case 1").closest("div")!));
    press(button("Remove", input("Name of load case 1").closest("div")!));
    expect(section("Load cases")!.textContent).toContain("One case with every load and support.");
    expect(okTip()).toBe("");
    expect(section("Objective and constraints")!.textContent).toContain("Every case");
  });

  it("checks the design space once the status lists the bodies, and shows their roles", () => {
    showStudy({ id: "t1", name: "Arm", analysis: "topology", topology: { preserve_bodies: ["a"] } });
    expect(okTip()).toBe("");
    act(() => feaState().set({ status: { t1: { bodies: [{ id: "a", label: "Arm body" }] } } }));
    expect(okTip()).toBe("Fix topology.design_bodies (Model tab): no body is left as design space");
    const role = dialog().querySelector('[aria-label="Role of Arm body"]')!;
    expect(role.textContent).toContain("Preserved");
  });

  it("adds a box obstacle and symmetry planes up to three", () => {
    showStudy({ id: "t1", name: "Arm", analysis: "topology" });
    press(button("Add obstacle"));
    expect(["x", "y", "z"].map((axis) => input("Max of obstacle 1 " + axis).value)).toEqual(["5", "5", "5"]);
    const manufacturing = section("Manufacturing")!;
    for (let i = 0; i < 3; i++) press(button("Add symmetry plane", manufacturing));
    expect(button("Add symmetry plane", manufacturing).disabled).toBe(true);
    expect(manufacturing.querySelectorAll('[aria-label^="Remove symmetry plane"]')).toHaveLength(3);
    expect(okTip()).toBe("");
  });

  it("switching the overhang limit on switches the draw direction off", () => {
    showStudy({
      id: "t1",
      name: "Arm",
      analysis: "topology",
      topology: { manufacturing: { draw: { direction: [0, 0, 1], two_sided: false } } },
    });
    const draw = () => dialog().querySelector<HTMLInputElement>('input[aria-label="Draw"]')!;
    const overhang = () => dialog().querySelector<HTMLInputElement>('input[aria-label="Overhang"]')!;
    expect(draw().checked).toBe(true);
    act(() => overhang().click());
    expect(overhang().checked).toBe(true);
    expect(draw().checked).toBe(false);
    expect(dialog().textContent).toContain(
      "A draw direction and an overhang limit exclude each other: switching one on switches the other off.",
    );
  });

  it("previews the saved study's regions in the mesh view and times an iteration; a failure is toasted", async () => {
    host.answer("fea.topology_preview", { job_id: "m1", study_id: "t1", kind: "mesh", status: "queued" });
    showStudy({ id: "t1", name: "Arm", analysis: "topology" });
    press(button("Preview regions"));
    await act(() => host.requested("fea.topology_preview", 1));
    expect(host.requests.find((r) => r.method === "fea.topology_preview")!.params).toEqual({
      doc_id: "doc-1",
      study_id: "t1",
      wait: false,
    });
    await act(async () => {});
    expect(feaState()).toMatchObject({ view: "mesh", meshColors: "regions", runPanel: true });
    expect(feaState().jobs.m1).toBeDefined();

    host.answer("fea.topology_preview", new Error("no mesh"));
    press(button("Time an iteration"));
    await act(() => host.requested("fea.topology_preview", 2));
    await act(async () => {});
    expect(host.requests.filter((r) => r.method === "fea.topology_preview")[1].params.probe).toBe(true);
    expect(host.toasts).toContainEqual(["error", "Region preview: no mesh"]);
  });

  it("keeps the preview off while the topology has unsaved changes", () => {
    showStudy({ id: "t1", name: "Arm", analysis: "topology" });
    expect(button("Preview regions").disabled).toBe(false);
    enter(input("Value of constraint 1"), "0.4");
    expect(button("Preview regions").disabled).toBe(true);
    expect(button("Time an iteration").disabled).toBe(true);
  });

  it("shows the optimiser's settings on the Solution tab and counts a changed one", () => {
    showStudy(
      { id: "t1", name: "Arm", analysis: "topology", topology: { settings: { max_iterations: 80 } } },
      { tab: "solution" },
    );
    const optimisation = section("Optimisation")!;
    expect(optimisation.textContent).toContain("1 changed");
    expect(input("Iterations").value).toBe("80");
    expect(input("Threshold").placeholder).toBe("auto · 0.5");
  });
});

describe("topology summary in the solution summary", () => {
  it("begins the solution summary of a topology study", () => {
    const draft = { ...newDraft({ analysis: "topology" }), topology: {} };
    expect(solutionSummary(opsSchema.$defs, draft, { nonlinear: false })).toBe(
      "Stiffest design, volume fraction ≤ 30 %; at most 200 iterations; linear solver auto (direct when its factor fits).",
    );
  });
});
