import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { RpcError } from "../../backend";
import { setFeaHost } from "../feaHost";
import { feaState } from "../feaStore";
import { ScriptedHost } from "../scriptedHost";
import {
  createTopologyBody,
  initialTopologyState,
  loadPreflight,
  useTopologyStore,
  validateTopology,
} from "./topologyApi";

let host: ScriptedHost;
const job = { job_id: "j1", study_id: "s1", analysis: "topology", status: "ok" };

beforeEach(() => {
  host = new ScriptedHost().answer("fea.study_status", { jobs: [] });
  setFeaHost(host);
  feaState().reset();
  useTopologyStore.setState(initialTopologyState());
});

afterEach(() => setFeaHost(null));

describe("topology calls", () => {
  it("makes a body of the design at the threshold, waits 600 s and says what it made", async () => {
    host.answer("fea.topology_body", { feature_id: "F4", kind: "brep", surface: { triangles: 10 } });
    const answer = await createTopologyBody(job, "brep", 0.42);
    expect(answer).toMatchObject({ feature_id: "F4" });
    expect(host.requests[0]).toEqual({
      method: "fea.topology_body",
      params: { doc_id: "doc-1", study_id: "s1", job_id: "j1", kind: "brep", threshold: 0.42 },
      timeoutMs: 600_000,
    });
    expect(host.toasts).toEqual([["info", "B-rep body of the design made (F4)"]]);
    expect(useTopologyStore.getState().bodies.j1).toMatchObject({ feature_id: "F4" });
    expect(useTopologyStore.getState().making.j1).toBeUndefined();
  });

  it("toasts a refused body and keeps none", async () => {
    host.answer(
      "fea.topology_body",
      new RpcError({ code: -32000, message: "no design above the threshold" }),
    );
    expect(await createTopologyBody(job, "mesh", 0.5)).toBeNull();
    expect(host.toasts).toEqual([["error", "Create body: no design above the threshold"]]);
    expect(useTopologyStore.getState().bodies).toEqual({});
  });

  it("validates with the solves' time-out plus two minutes, then asks for the job and the study status", async () => {
    host.answer("fea.topology_validate", { studies: [] }).answer("fea.status", { job_id: "j1" });
    host.hold("fea.topology_validate");
    const done = validateTopology(job, 600);
    await host.requested("fea.topology_validate", 1);
    expect(useTopologyStore.getState().validating.j1).toBe(true);
    expect(host.requests[0]).toEqual({
      method: "fea.topology_validate",
      params: { doc_id: "doc-1", study_id: "s1", job_id: "j1", solve: true, timeout_s: 600 },
      timeoutMs: 720_000,
    });
    host.release("fea.topology_validate");
    expect(await done).toEqual({ studies: [] });
    expect(host.requests.map((r) => r.method)).toEqual([
      "fea.topology_validate",
      "fea.status",
      "fea.study_status",
    ]);
    expect(useTopologyStore.getState()).toMatchObject({
      validating: {},
      validations: { j1: { studies: [] } },
    });
    const again = validateTopology(job);
    await host.requested("fea.topology_validate", 2);
    host.release("fea.topology_validate");
    await again;
    expect(host.requests.at(-3)?.timeoutMs).toBe(1_920_000);
  });

  it("answers nothing for a pre-flight report the backend does not give", async () => {
    expect(await loadPreflight("s1", "m1")).toBeNull();
    expect(host.toasts).toEqual([]);
    host.answer("fea.topology_preflight", { dofs: 3 });
    expect(await loadPreflight("s1", "m1")).toEqual({ dofs: 3 });
    expect(host.requests.at(-1)?.params).toEqual({ doc_id: "doc-1", study_id: "s1", job_id: "m1" });
    expect(useTopologyStore.getState().preflight.m1).toEqual({ dofs: 3 });
  });
});
