// @vitest-environment jsdom
// The editing dialogs as drawn: their titles and modes, OK following the
// validity rules as the draft changes, and what a save sends.
import { act, type ReactNode } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mainState } from "../store";
import { EditDialogHost } from "./EditDialogHost";
import { jointInstances, previewLine } from "./JointLoadsDialog";
import { meshCopy, meshToSave, withAutoRefine } from "./MeshDialog";
import { setFeaHost } from "./feaApi";
import { feaState, type FeaDialog } from "./feaStore";
import { ScriptedHost } from "./scriptedHost";
import { mountRoot, unmountRoot } from "../base/domTesting";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;
(globalThis as { CSS?: { escape?: (text: string) => string } }).CSS ??= {
  escape: (text: string) => text.replace(/[^\w-]/g, (c) => "\\" + c),
};

const face = (n: number) => ({ kind: "face", feature_id: "f1", role: "face" + n });

let host: ScriptedHost;
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  host = new ScriptedHost().answer("fea.study_status", { jobs: [] });
  setFeaHost(host);
  feaState().reset();
  mainState().set({
    docId: "doc-1",
    document: {
      id: "doc-1",
      name: "Doc",
      fea_studies: [
        {
          id: "s3",
          name: "Slider",
          analysis: "static",
          solver: { wear: { cycles: 1000000, passes: 3, k: 0.0002 } },
          connections: { mode: "tie" },
        },
        {
          id: "s2",
          name: "Drop",
          analysis: "transient",
          loads: [{ id: "l1", kind: "force", targets: [face(1)], vector: [0, 0, -100] }],
        },
        {
          id: "s1",
          name: "Bracket",
          analysis: "static",
          bolts: [
            { id: "b1", name: "Top bolt", head: [face(1)], nut: [face(2)], size: "M8", level: "virtual" },
          ],
          welds: [{ id: "w1", kind: "fillet", edges: [face(3)], leg: 4 }],
        },
      ],
    } as never,
  });
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

function open(dialog: FeaDialog, node: ReactNode = <EditDialogHost />) {
  act(() => root.render(node));
  act(() => feaState().openDialog(dialog));
}

const panel = (testId: string) => container.querySelector(`[data-testid="${testId}"]`) as HTMLElement | null;
const okButton = (p: HTMLElement) => [...p.querySelectorAll("button")].find((b) => b.textContent === "OK")!;
const input = (p: HTMLElement, label: string) =>
  [...p.querySelectorAll("label")]
    .find((l) => l.textContent === label)
    ?.parentElement?.querySelector("input") as HTMLInputElement | undefined;

function typeText(element: HTMLTextAreaElement, value: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    setter.call(element, value);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function type(element: HTMLInputElement, value: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(element, value);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
  // A number field takes what was typed when it loses the focus.
  act(() => {
    element.focus();
    element.blur();
  });
}

describe("editing dialogs", () => {
  it("a new contact pair needs both sides; its draft is the store's", () => {
    open({ kind: "contact", studyId: "s1" });
    const p = panel("fea-contact-dialog")!;
    expect(p.dataset.mode).toBe("create");
    expect(p.textContent).toContain("New contact");
    expect(okButton(p).disabled).toBe(true);
    act(() => feaState().set({ draftPair: { kind: "frictional", a: [face(1)], b: [] } }));
    expect(okButton(p).disabled).toBe(true);
    act(() => feaState().set({ draftPair: { kind: "frictional", a: [face(1)], b: [face(2)] } }));
    expect(okButton(p).disabled).toBe(false);
    expect(p.textContent).toContain("Pairs need separate meshes");
  });

  it("wear of its own only while the study's wear is on: both sides, one side, or off", async () => {
    open({ kind: "contact", studyId: "s1" });
    expect(panel("fea-contact-dialog")!.textContent).not.toContain("Wear");
    open({ kind: "contact", studyId: "s3" });
    const p = panel("fea-contact-dialog")!;
    act(() => feaState().set({ draftPair: { kind: "frictional", a: [face(1)], b: [face(2)] } }));
    const trigger = [...p.querySelectorAll("button")].find((b) => b.textContent === "Wear")!;
    act(() => trigger.click());
    const group = (legend: string) =>
      [...p.querySelectorAll("fieldset")].find((f) => f.querySelector("legend")?.textContent === legend)!;
    expect(input(group("Both sides"), "k")!.placeholder).toBe("study · 0.0002");
    type(input(group("Both sides"), "k")!, "0.001");
    expect(input(group("Side A"), "k")!.placeholder).toBe("pair · 0.001");
    type(input(group("Side B"), "H")!, "-5");
    type(input(group("Side A"), "H")!, "200");
    expect(feaState().draftPair!.wear).toEqual({ k: 0.001, a: { hardness: 200 } });
    const off = [...p.querySelectorAll("label")]
      .find((l) => l.textContent === "wear on this pair")!
      .querySelector("input")!;
    act(() => off.click());
    expect(feaState().draftPair!.wear).toEqual({ k: 0.001, a: { hardness: 200 }, enabled: false });
    await act(async () => {
      okButton(p).click();
      await host.requested("fea.study_status", 1);
    });
    expect(JSON.stringify(host.ops)).toContain('"wear":{"k":0.001,"a":{"hardness":200},"enabled":false}');
  });

  it("a spring of zeros cannot be saved; a stiffness makes it whole", () => {
    open({ kind: "connector", studyId: "s1", connectorKind: "spring" });
    const p = panel("fea-connector-dialog")!;
    expect(p.textContent).toContain("New spring");
    act(() =>
      feaState().set({ draftConnector: { kind: "spring", a: { targets: [face(1)] }, b: null, axial: 0 } }),
    );
    expect(okButton(p).disabled).toBe(true);
    act(() =>
      feaState().set({ draftConnector: { kind: "spring", a: { targets: [face(1)] }, b: null, shear: 5 } }),
    );
    expect(okButton(p).disabled).toBe(false);
  });

  it.each([
    ["8", true],
    ["m8", true],
    ["M10x1.25", false],
  ])("a bolt of size %s: OK disabled %s", (size, disabled) => {
    open({ kind: "bolt", studyId: "s1", boltId: "b1" });
    const p = panel("fea-bolt-dialog")!;
    expect(p.dataset.mode).toBe("edit");
    expect(p.textContent).toContain("Edit Top bolt");
    type(input(p, "Thread size")!, size);
    expect(okButton(p).disabled).toBe(disabled);
  });

  it("a stored fillet weld shows both sizes, and a spot weld needs a point or two holes", () => {
    open({ kind: "weld", studyId: "s1", weldId: "w1", weldKind: "fillet" });
    const p = panel("fea-weld-dialog")!;
    expect(p.textContent).toContain("Edit Fillet weld");
    expect(input(p, "Leg z")!.value).toBe("4");
    expect(input(p, "Throat a")!.value).toBe("2.82843");
    act(() => feaState().set({ draftWeld: { kind: "spot", diameter: 5, point: null, holes: [face(1)] } }));
    expect(okButton(p).disabled).toBe(true);
    act(() => feaState().set({ draftWeld: { kind: "spot", diameter: 5, point: [0, 0, 0], holes: [] } }));
    expect(okButton(p).disabled).toBe(false);
  });

  it("saves a new gravity load without targets and closes", async () => {
    open({ kind: "load", studyId: "s1", loadKind: "gravity" });
    const p = panel("fea-load-dialog")!;
    expect(p.textContent).toContain("New Gravity");
    await act(async () => {
      okButton(p).click();
      await host.requested("fea.study_status", 1);
    });
    expect(host.ops).toEqual([
      { op: "fea.load_add", study_id: "s1", load: { kind: "gravity", vector: [0, 0, -9810] } },
    ]);
    expect(feaState().dialog).toBeNull();
    expect(feaState().draftLoad).toBeNull();
  });

  it("a transient load's amplitude: a text that is no table holds OK back, a table is saved", async () => {
    open({ kind: "load", studyId: "s2", loadId: "l1", loadKind: "force" });
    const p = panel("fea-load-dialog")!;
    const amplitude = p.querySelector('textarea[aria-label="t (s), factor"]') as HTMLTextAreaElement;
    typeText(amplitude, "0, 0\n1, 1, 2");
    expect(p.textContent).toContain("Amplitude: line 2: expected “time, factor”");
    expect(okButton(p).disabled).toBe(true);
    typeText(amplitude, "t;factor\n0;0\n1,5;1");
    expect(okButton(p).disabled).toBe(false);
    await act(async () => {
      okButton(p).click();
      await host.requested("fea.study_status", 1);
    });
    expect(host.ops).toEqual([
      {
        op: "fea.load_edit",
        study_id: "s2",
        load: expect.objectContaining({
          id: "l1",
          amplitude: [
            [0, 0],
            [1.5, 1],
          ],
        }) as unknown,
      },
    ]);
  });

  it("mesh settings: Save and generate saves the whole mesh, shows the mesh view and meshes the study", async () => {
    host.documentStudies = [{ id: "s1", name: "Bracket", analysis: "static" }];
    host.answer("fea.mesh", { job_id: "m1", study_id: "s1", kind: "mesh", status: "queued" });
    open({ kind: "mesh", studyId: "s1" });
    const p = panel("fea-mesh-dialog")!;
    type(input(p, "Size")!, "3");
    const button = [...p.querySelectorAll("button")].find((b) => b.textContent === "Save and generate")!;
    await act(async () => {
      button.click();
      await host.requested("fea.mesh", 1);
    });
    expect(JSON.stringify(host.ops[0])).toContain('"size":3');
    expect(JSON.stringify(host.ops[0])).toContain('"grading":0.3');
    expect(feaState().view).toBe("mesh");
    expect(feaState().dialog).toBeNull();
  });
});

describe("material axes dialog", () => {
  const statusWith = (bodies: Record<string, unknown>[]) => feaState().set({ status: { s1: { bodies } } });

  it("sends the rows' axes through the study's material assignment", async () => {
    statusWith([{ id: "b1", label: "Plate", directional: true, material: "cfrp", material_name: "CFRP" }]);
    open({ kind: "material_axes", studyId: "s1", bodies: ["b1"] });
    const p = panel("fea-material-axes-dialog")!;
    expect(p.textContent).toContain("What the constants of Plate refer to");
    expect(p.textContent).toContain("OK assigns CFRP to Plate in this study");
    await act(async () => {
      okButton(p).click();
      await host.requested("fea.study_status", 1);
    });
    expect(host.ops).toEqual([
      {
        op: "fea.material_assign",
        study_id: "s1",
        bodies: ["b1"],
        material: "cfrp",
        orientation: { axis1: [1, 0, 0], axis2: [0, 1, 0] },
      },
    ]);
  });

  it("has nothing to set without a direction-dependent body, and no system without one in the model", () => {
    statusWith([{ id: "b1", label: "Plate", material: "steel" }]);
    open({ kind: "material_axes", studyId: "s1", bodies: ["b1"] });
    const p = panel("fea-material-axes-dialog")!;
    expect(p.textContent).toContain("no direction-dependent body");
    expect(okButton(p).disabled).toBe(true);
  });
});

describe("mesh settings rules", () => {
  it("fill the defaults, keep automatic refinement only while something is refined, and save a size that is not positive as automatic", () => {
    expect(meshCopy(undefined)).toEqual({ order: 2, curved: true, grading: 0.3 });
    expect(meshCopy({ order: 1 })).toMatchObject({ order: 1, grading: 0.3 });
    const on = withAutoRefine({}, { contacts: true });
    expect(on.auto_refine).toEqual({ contacts: true, bolts: false, factor: 0.5 });
    expect(withAutoRefine(on, { contacts: false }).auto_refine).toBeNull();
    expect(meshToSave({ size: 0 }).size).toBeNull();
    expect(meshToSave({ size: -2 }).size).toBeNull();
    expect(meshToSave({ size: 2 }).size).toBe(2);
  });
});

describe("loads from motion", () => {
  it("lists the instances with joints by path and count, and says each previewed load's size", () => {
    const document = {
      occurrences: [
        { id: "o1", component_id: "c1", name: "Arm", parent_id: null },
        { id: "o2", component_id: "c2", name: "Pin", parent_id: "o1" },
        { id: "o3", component_id: "c3", name: "Base", parent_id: null },
      ],
      joints: [
        { id: "j1", a: { occurrence_id: "o2" }, b: { occurrence_id: "o3" } },
        { id: "j2", a: { occurrence_id: "o2" }, b: { occurrence_id: "o1" } },
      ],
    } as never;
    expect(jointInstances(document, null)).toEqual([
      { id: "o1", label: "Arm (1 joint)" },
      { id: "o2", label: "Arm ▸ Pin (2 joints)" },
      { id: "o3", label: "Base (1 joint)" },
    ]);
    expect(jointInstances(document, "c3").map((o) => o.id)).toEqual(["o3"]);
    expect(
      previewLine({ kind: "remote_force", name: "J1", vector: [300, 400, 0], moment: [0, 0, 1.23456] }),
    ).toBe("J1: 500 N, 1.23 N mm");
    expect(previewLine({ kind: "acceleration", vector: [0, 0, -9810] })).toBe("9810 mm/s²");
  });
});
