import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RpcError } from "../backend";
import {
  createStudy,
  FEA_TEXTS,
  materialAssignOps,
  refreshSolvers,
  refreshStatus,
  resolveInterference,
  savePair,
  setFeaHost,
  updateStudy,
  ensureSolvers,
} from "./feaApi";
import { feaState } from "./feaStore";
import { LINK_TEXTS, resolveStudyLink, settingTab, studyLink } from "./links";
import { ScriptedHost } from "./scriptedHost";
import { openStudyLink } from "./studyLinks";
import { mainState } from "../store";

let host: ScriptedHost;

beforeEach(() => {
  host = new ScriptedHost().answer("fea.study_status", { jobs: [] });
  setFeaHost(host);
  feaState().reset();
});

afterEach(() => setFeaHost(null));

describe("study calls", () => {
  it("creates a study under a fresh id, makes it active and asks for its status", async () => {
    const id = await createStudy({ name: "Static stress 1", analysis: "static" });
    expect(id).toMatch(/^fs-[0-9a-f]{8}$/);
    expect(host.ops).toEqual([
      { op: "fea.study_create", study: { name: "Static stress 1", analysis: "static", id } },
    ]);
    expect(feaState()).toMatchObject({ studyId: id, view: "setup" });
    await host.requested("fea.study_status", 1);
    expect(host.requests[0].params).toEqual({ doc_id: "doc-1", study_id: id });
  });

  it("keeps the draft's caller informed of a refusal: a toast and no id", async () => {
    host.refuse = () => "fea.study_create is not supported by the mock server";
    expect(await createStudy({ name: "S" })).toBeNull();
    expect(host.toasts).toEqual([["error", "fea.study_create is not supported by the mock server"]]);
    expect(feaState().studyId).toBeNull();
  });

  it.each([
    [
      "a refusal's messages",
      { ok: false, revision: -1, errors: [{ code: "x", message: "no target" }] },
      "no target",
    ],
    ["a refusal without messages", { ok: false, revision: -1, errors: [] }, "the change was rejected"],
    ["a refusal without errors", { ok: false, revision: -1 }, "the change was rejected"],
    [
      "a backend error's own message",
      new RpcError({ code: -32003, message: "the document is read-only" }),
      "the document is read-only",
    ],
    [
      "a backend error's typed messages",
      new RpcError({
        code: -32603,
        message: "failed",
        data: { errors: [{ message: "a" }, { message: "b" }] },
      }),
      "a\nb",
    ],
  ])("tells a rejected change by %s", async (_, answer, text) => {
    host.applyAnswer = () => answer;
    expect(await createStudy({ name: "S" })).toBeNull();
    expect(host.toasts).toEqual([["error", text]]);
  });

  it("sends a stored setting the update leaves out as null, so the backend resets it", async () => {
    host.documentStudies = [{ id: "s1", solver: { reference_temperature: 20, steps: { initial: 0.1 } } }];
    expect(await updateStudy("s1", { name: "S", solver: { reference_temperature: 20 } })).toBe(true);
    expect(host.ops[0]).toEqual({
      op: "fea.study_update",
      study_id: "s1",
      name: "S",
      solver: { reference_temperature: 20, steps: null },
    });
  });

  it.each<[string, Record<string, unknown> | undefined, string]>([
    ["absent", undefined, "tie"],
    ["merged", { mode: "merge" }, "tie"],
    ["in contact", { mode: "contact", pairs: [{ id: "p1", kind: "bonded" }] }, "contact"],
  ])("saves a pair of a study %s in mode %s", async (_, connections, mode) => {
    host.documentStudies = [{ id: "s1", ...(connections ? { connections } : {}) }];
    await savePair("s1", { id: "", a: [], b: [], kind: "frictional" });
    const sent = host.ops[0].connections as Record<string, unknown>;
    expect(sent.mode).toBe(mode);
    expect((sent.pairs as unknown[]).at(-1)).toEqual({ id: "", a: [], b: [], kind: "frictional" });
  });

  it("resolves an interference whichever way round it was stored", async () => {
    host.documentStudies = [{ id: "s1", interferences: [{ a: "b2", b: "b1", resolution: "bonded" }] }];
    await resolveInterference("s1", "b1", "b2", "press_fit");
    await resolveInterference("s1", "b1", "b2", null);
    expect(host.ops.map((op) => op.interferences)).toEqual([
      [{ a: "b1", b: "b2", resolution: "press_fit" }],
      [],
    ]);
  });

  it("groups material axes by material and axes, skipping bodies that had and get none", () => {
    const axes = { orientation: { axis1: [0, 0, 1], axis2: [1, 0, 0] } };
    const ops = materialAssignOps("s1", [
      { id: "b1", material: "builtin:steel", assigned: true, hadAxes: false, axes },
      { id: "b2", material: "builtin:steel", assigned: false, hadAxes: false, axes },
      { id: "b3", material: "builtin:steel", assigned: false, hadAxes: false, axes: null },
      { id: "b4", material: "builtin:steel", assigned: true, hadAxes: true, axes: null },
    ]);
    expect(ops).toEqual([
      { op: "fea.material_assign", study_id: "s1", bodies: ["b1", "b2"], material: "builtin:steel", ...axes },
      { op: "fea.material_assign", study_id: "s1", bodies: ["b4"], material: "builtin:steel" },
    ]);
  });
});

describe("study status", () => {
  it("runs one request at a time per study: calls meanwhile share it, and a later call asks again", async () => {
    host.answer("fea.study_status", (p: Record<string, unknown>) => ({ study_id: p.study_id, jobs: [] }));
    host.hold("fea.study_status");
    const calls = [refreshStatus("s1"), refreshStatus("s1"), refreshStatus("s1"), refreshStatus("s2")];
    await host.requested("fea.study_status", 2);
    expect(host.requests.map((r) => r.params.study_id)).toEqual(["s1", "s2"]);
    host.release("fea.study_status");
    host.release("fea.study_status");
    await Promise.all(calls);
    expect(host.count("fea.study_status")).toBe(2);
    expect(feaState().status.s1).toEqual({ study_id: "s1", jobs: [] });
    const again = refreshStatus("s1");
    await host.requested("fea.study_status", 3);
    host.release("fea.study_status");
    await again;
  });

  it("asks nothing while an assistant's branch is shown, or without a document", async () => {
    host.branch = true;
    await refreshStatus("s1");
    host.branch = false;
    host.doc = null;
    await refreshStatus("s1");
    expect(host.count("fea.study_status")).toBe(0);
  });

  it("merges the jobs: a late answer never overwrites a newer record; the first job becomes current", async () => {
    feaState().set({ jobs: { j1: { job_id: "j1", seq: 9, status: "running", residuals: [[1, 1]] } } });
    host.answer("fea.study_status", {
      study_id: "s1",
      jobs: [
        { job_id: "j1", seq: 4, status: "queued" },
        { job_id: "j2", seq: 1, status: "ok" },
      ],
    });
    await refreshStatus("s1");
    expect(feaState().jobs.j1).toMatchObject({ seq: 9, status: "running" });
    expect(feaState().current.s1).toBe("j1");
  });

  it("logs a failed status only", async () => {
    host.answer("fea.study_status", new Error("down"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await refreshStatus("s1");
    expect(warn).toHaveBeenCalledWith(FEA_TEXTS.statusFailed, new Error("down"));
    warn.mockRestore();
    expect(host.toasts).toEqual([]);
  });
});

describe("solver back-ends", () => {
  it("switches the list off for the connection when the backend does not offer it", async () => {
    expect(await refreshSolvers()).toBeNull();
    expect(feaState()).toMatchObject({ solversOff: true, solversLoading: false, solvers: null });
    expect(feaState().solversError).toBe("method fea.solvers not found");
    expect(host.toasts).toEqual([]);
    ensureSolvers();
    expect(host.count("fea.solvers")).toBe(1);
  });

  it("ends the scan on any other failure with the message and its toast", async () => {
    host.answer("fea.solvers", new RpcError({ code: -32603, message: "scan failed" }));
    await refreshSolvers(true);
    expect(host.requests[0]).toMatchObject({ params: { rescan: true }, timeoutMs: 120_000 });
    expect(feaState()).toMatchObject({
      solversLoading: false,
      solversError: "scan failed",
      solversOff: false,
    });
    expect(host.toasts).toEqual([["error", FEA_TEXTS.solvers("scan failed")]]);
  });

  it("keeps the list it answers", async () => {
    host.answer("fea.solvers", { backends: [], best: null, default: null, user_paths: [] });
    await refreshSolvers();
    expect(host.requests[0]).toMatchObject({ params: { rescan: false }, timeoutMs: 30_000 });
    expect(feaState().solvers).toEqual({ backends: [], best: null, default: null, user_paths: [] });
  });
});

describe("study links and tabs", () => {
  const studies = [{ id: "s 1", analysis: "static", loads: [{ id: "l1", kind: "force" }] }];

  it.each<[string, string | null, unknown]>([
    ["the study", studyLink("s 1"), { kind: "study", studyId: "s 1" }],
    [
      "a solver setting",
      studyLink("s 1", "solver.steps.initial"),
      { kind: "study", studyId: "s 1", tab: "solution", focus: "solver.steps.initial" },
    ],
    ["the mesh", studyLink("s 1", "mesh.size"), { kind: "mesh", studyId: "s 1" }],
    [
      "a load's field",
      studyLink("s 1", "loads[l1].magnitude"),
      { kind: "load", studyId: "s 1", loadId: "l1", focus: "magnitude" },
    ],
  ])("opens %s", (_, link, target) => {
    expect(resolveStudyLink(link!, studies)).toEqual({ target, error: null });
  });

  it.each<[string, string]>([
    [studyLink("fs-gone"), LINK_TEXTS.unknownStudy],
    [studyLink("s 1", "foo"), LINK_TEXTS.notSetting],
    [studyLink("s 1", "loads[l9]"), LINK_TEXTS.notSetting],
  ])("does not open %s", (link, error) => {
    expect(resolveStudyLink(link, studies)).toEqual({ target: null, error });
  });

  it("names the link's texts as the page shows them", () => {
    expect(LINK_TEXTS.unknownStudy).toBe(
      "The study is not in the document (on the assistant's branch: accept it first)",
    );
    expect(LINK_TEXTS.notSetting).toBe("Not a setting of the study");
  });

  it.each<[string, string, string]>([
    ["cfd.speed", "cfd", "flow"],
    ["cfd.speed", "static", "model"],
    ["solver.plasticity", "static", "model"],
    ["solver.transient.amplitude", "transient", "model"],
    ["connections.pairs", "static", "connections"],
    ["connections.penalty", "static", "solution"],
    ["solver.steps.initial", "static", "solution"],
    ["topology.settings.penalty", "topology", "solution"],
    ["topology.objective", "topology", "model"],
    ["solver.steps.initial", "cfd", "model"],
  ])("puts %s of a %s study on the %s tab", (key, analysis, tab) => {
    expect(settingTab(key, analysis)).toBe(tab);
  });
});

describe("opening study links", () => {
  it("switches to FEA, makes the study active and opens its dialog on the tab, focused; again with a new nonce", () => {
    mainState().set({
      document: { id: "d", name: "D", fea_studies: [{ id: "s1", analysis: "static", loads: [] }] } as never,
    });
    const link = studyLink("s1", "solver.nonlinear.max_iter");
    expect(openStudyLink(link)).toBe(true);
    expect(mainState().workspace).toBe("FEA");
    const first = feaState().dialog;
    expect(first).toMatchObject({
      kind: "study",
      studyId: "s1",
      tab: "solution",
      focus: "solver.nonlinear.max_iter",
    });
    expect(feaState().studyId).toBe("s1");
    openStudyLink(link);
    expect((feaState().dialog as { nonce: number }).nonce).not.toBe((first as { nonce: number }).nonce);
    expect(openStudyLink(studyLink("fs-gone"))).toBe(false);
  });
});
