// @vitest-environment jsdom
// The study dialog and the back-ends dialog as drawn in a document: what the
// fields show, what OK says, and what the calls were answered.
import { act, type ReactNode } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mainState } from "../store";
import { ConfirmProvider } from "../ui/Dialog";
import { setFeaHost } from "./feaApi";
import { feaState, type FeaDialog } from "./feaStore";
import { ScriptedHost } from "./scriptedHost";
import { SolversDialog } from "./SolversDialog";
import { StudyDialog } from "./StudyDialog";
import { newDraft, withProfile } from "./studyDraft";
import { forgetWearCoefficients } from "./wear";
import { mountRoot, unmountRoot } from "../base/domTesting";
import { loadOpsSchema } from "../schema";

// Studies are read with the embedded schema, which the page loads before it shows a document.
await loadOpsSchema();

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;
// The modal's keyboard handling escapes selectors with CSS.escape, which the document lacks.
(globalThis as { CSS?: { escape?: (text: string) => string } }).CSS ??= {
  escape: (text: string) => text.replace(/[^\w-]/g, (c) => "\\" + c),
};

let host: ScriptedHost;
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  host = new ScriptedHost().answer("fea.study_status", { jobs: [] });
  setFeaHost(host);
  feaState().reset();
  forgetWearCoefficients();
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

function withStudies(studies: Record<string, unknown>[]) {
  mainState().set({ docId: "doc-1", document: { id: "doc-1", name: "Doc", fea_studies: studies } as never });
}

function show(node: ReactNode) {
  act(() => root.render(<ConfirmProvider>{node}</ConfirmProvider>));
}

/** Lets the back-ends dialog's questions about the machine be answered and drawn. */
async function machineAnswered() {
  await act(async () => {
    await host.requested("fea.toolchains", 1);
    // The answers settle in promise callbacks; one turn of the event loop runs them all.
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function showStudy(request: Extract<FeaDialog, { kind: "study" }>) {
  feaState().openDialog(request);
  show(<StudyDialog request={request} />);
}

const dialog = () => container.querySelector<HTMLElement>('[data-testid="fea-study-dialog"]')!;
const field = (label: string) => dialog().querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
const okTip = () => container.querySelector<HTMLElement>('[data-testid="fea-study-ok"]')!.title;
const section = (title: string) => dialog().querySelector(`section[aria-label="${title}"]`);

/** Types a text into a field as a person does: the value, then the input event React listens to. */
function type(input: HTMLInputElement, text: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    input.focus();
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const plasticStatic = { id: "s1", name: "Bracket", analysis: "static", solver: { plasticity: true } };

// Drawing a whole tab in the document takes seconds of processor time on a loaded machine; the
// bound only ends a hung run.
const DRAWN = { timeout: 60_000 };

describe("study dialog", DRAWN, () => {
  it("takes the smallest increment as the first and names a smaller one on OK's tooltip", () => {
    withStudies([plasticStatic]);
    showStudy({ kind: "study", studyId: "s1", tab: "solution" });
    expect(dialog().dataset.mode).toBe("solution");
    type(field("First"), "0.001");
    expect(okTip()).toBe("");
    type(field("First"), "0.0009");
    expect(okTip()).toBe(
      "Fix solver.steps.initial (Solution tab): between the smallest and the largest increment",
    );
    expect(dialog().textContent).toContain("First: between the smallest and the largest increment");
  });

  it("refuses a first increment and a count together", () => {
    withStudies([{ ...plasticStatic, solver: { plasticity: true, steps: { initial: 0.1, count: 10 } } }]);
    showStudy({ kind: "study", studyId: "s1", tab: "solution", focus: "solver.steps.count" });
    // The focused key opens its section's advanced settings and takes the focus.
    expect(document.activeElement).toBe(field("Count"));
    expect(dialog().textContent).toContain("Count: give the first increment or a count, not both");
  });

  it("shows the profile the settings are: Robust, then Custom after Growth 1.5, Robust again at 1.25", () => {
    withStudies([
      {
        ...plasticStatic,
        solver: withProfile({ ...newDraft(), solver: { plasticity: true } }, "robust").solver,
      },
    ]);
    showStudy({ kind: "study", studyId: "s1", tab: "solution", focus: "solver.steps.growth" });
    const profile = () => section("Profile")!.querySelector("button")!.textContent;
    expect(profile()).toContain("Robust");
    type(field("Growth ×"), "1.5");
    expect(profile()).toContain("Custom");
    type(field("Growth ×"), "1.25");
    expect(profile()).toContain("Robust");
  });

  it("shows 50 Newton iterations of a plastic study as the automatic 25", () => {
    withStudies([plasticStatic]);
    showStudy({ kind: "study", studyId: "s1", tab: "solution" });
    const iterations = field("Iterations");
    expect(iterations.placeholder).toBe("auto · 25");
    type(iterations, "50");
    act(() => iterations.blur());
    expect(iterations.value).toBe("");
    expect(iterations.placeholder).toBe("auto · 25");
  });

  it.each<[string, string[], string[]]>([
    ["thermal", ["Linear solver"], ["Profile", "Step control", "Nonlinear iteration"]],
    ["transient", ["Profile", "Nonlinear iteration", "Time integration"], ["Step control"]],
  ])("a %s study shows only its Solution sections", (analysis, shown, hidden) => {
    withStudies([{ id: "s1", name: "S", analysis }]);
    showStudy({ kind: "study", studyId: "s1", tab: "solution" });
    for (const title of shown) expect(section(title), title).not.toBeNull();
    for (const title of hidden) expect(section(title), title).toBeNull();
  });

  it("describes the flow and its Reynolds number from the last run", () => {
    withStudies([{ id: "s1", name: "Wing", analysis: "cfd", cfd: { fluid: "air", speed: 15 } }]);
    feaState().set({
      current: { s1: "j1" },
      jobs: { j1: { job_id: "j1", cfd: { domain: { stream_length: 1 } } } },
    });
    showStudy({ kind: "study", studyId: "s1", tab: "flow" });
    expect(dialog().dataset.mode).toBe("flow");
    expect(container.querySelector('[data-testid="fea-flow-summary"]')!.textContent).toBe(
      "Air at 15 m/s along +X, k-ω SST, wall functions",
    );
    expect(dialog().textContent).toContain("Re ≈ 1.0e6 (length along the stream 1 m, from the last run)");
  });

  it("splits a static study's loads into cases, without weights, and removes a case", () => {
    const loads = [
      { id: "f1", name: "Push", kind: "force" },
      { id: "s1", name: "Base", kind: "fixed" },
    ];
    withStudies([{ id: "s1", name: "Bracket", analysis: "static", loads }]);
    showStudy({ kind: "study", studyId: "s1", tab: "model" });
    const cases = section("Load cases")!;
    expect(cases.textContent).toContain("One case with every load and support.");
    const press = (text: string) =>
      act(() => [...cases.querySelectorAll("button")].find((b) => b.textContent?.trim() === text)!.click());
    press("Split into load cases");
    press("Add load case");
    expect([field("Name of load case 1").value, field("Name of load case 2").value]).toEqual([
      "Load case 1",
      "Load case 2",
    ]);
    expect(dialog().querySelector('[aria-label="Weight of load case 1"]')).toBeNull();
    act(() => field("Name of load case 1").closest("div")!.querySelector("button")!.click());
    expect(field("Name of load case 1").value).toBe("Load case 2");
    expect(field("Name of load case 2")).toBeNull();
  });

  it("finds a linked field by its key, whatever characters the key holds", () => {
    withStudies([plasticStatic]);
    showStudy({ kind: "study", studyId: "s1", tab: "solution", focus: 'solver."]) x' });
    expect(dialog().dataset.mode).toBe("solution");
  });
});

describe("solver back-ends dialog", DRAWN, () => {
  it("says that no build was found", async () => {
    feaState().set({
      solvers: { backends: [], best: null, default: null, user_paths: [] },
      dialog: { kind: "solvers" },
    });
    show(<SolversDialog />);
    await machineAnswered();
    expect(document.body.textContent).toContain(
      "No kelda-fea build found: the app ships none. Let the build agent",
    );
  });

  it("shows a method's commands quoted for a shell", async () => {
    host.answer("fea.build_options", {
      system: "linux",
      source: true,
      prerequisites: [],
      installations: [],
      methods: [
        {
          id: "m1",
          kind: "cmake",
          label: "CMake",
          available: true,
          minutes: 12,
          detail: "",
          notes: [],
          commands: [["echo", "a b", "$(x)", "it's"]],
        },
      ],
      hints: [],
    });
    host.answer("fea.toolchains", { platform: "linux", options: [], recommended: "gcc" });
    feaState().set({ solvers: { backends: [] }, dialog: { kind: "solvers" } });
    show(<SolversDialog />);
    await machineAnswered();
    const codes = [...document.body.querySelectorAll("code")].map((c) => c.textContent);
    expect(codes).toContain("echo 'a b' '$(x)' 'it'\\''s'");
  });
});
