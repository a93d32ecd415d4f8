import { describe, expect, it } from "vitest";
import type { ApplyResult } from "../backend";
import type { Op } from "../session";
import { promoteDimension, VARY_TEXTS, type PromotedParameter, type VaryHost } from "./vary";

type Doc = ReturnType<VaryHost["doc"]>;

/** A host whose backend answers `answer` and whose document becomes `after` once reloaded. */
function host(answer: ApplyResult | Error, after: Doc) {
  const log: string[] = [];
  const sent: Op[] = [];
  const added: PromotedParameter[] = [];
  let doc: Doc = {
    parameters: [{ name: "width_v", expression: "1 mm" }],
    sketches: [{ dimensions: [{ id: "d1", name: "width" }] }],
  };
  const h: VaryHost = {
    doc: () => doc,
    apply: async (op) => {
      sent.push(op);
      if (answer instanceof Error) throw answer;
      return answer;
    },
    pushUndoGroup: (n) => log.push("undo " + n),
    reload: async () => {
      doc = after;
      log.push("reload");
    },
    toast: (kind, text) => log.push(kind + ": " + text),
    addVariable: (p) => added.push(p),
  };
  return { h, log, sent, added };
}

const ok = (report?: Record<string, unknown>) =>
  ({ ok: true, revision: 2, errors: [], report }) as ApplyResult;

describe("varying a dimension", () => {
  it("promotes it under a free name, as one undo step, and hands the parameter to the study", async () => {
    const param = { name: "width_v2", expression: "20 mm", component: null };
    const t = host(ok(), { parameters: [param] });
    expect(await promoteDimension(t.h, "s1", { id: "d1", name: "width" })).toBe("width_v2");
    expect(t.sent).toEqual([{ op: "param.promote", name: "width_v2", sketch_id: "s1", dimension_id: "d1" }]);
    expect(t.log).toEqual(["undo 1", "reload"]);
    expect(t.added).toEqual([param]);
  });

  it("finds the parameter in the component the backend names", async () => {
    const param = { name: "width_v2", expression: "20 mm", component: "c1" };
    const t = host(ok({ component: "c1" }), { parameters: [{ ...param, component: null }, param] });
    await promoteDimension(t.h, "s1", { id: "d1", name: "width" });
    expect(t.added).toEqual([param]);
  });

  it("explains a parameter derived from other names instead of adding it", async () => {
    const t = host(ok(), { parameters: [{ name: "width_v2", expression: "w * 2" }] });
    await promoteDimension(t.h, "s1", { id: "d1", name: "width" });
    expect(t.added).toEqual([]);
    expect(t.log).toContain("info: " + VARY_TEXTS.derived("width_v2"));
  });

  it.each<[string, ApplyResult | Error, string]>([
    [
      "a rejection with messages",
      {
        ok: false,
        errors: [
          { code: "x", message: "no" },
          { code: "y", message: "never" },
        ],
      } as unknown as ApplyResult,
      "error: no; never",
    ],
    [
      "a rejection without messages",
      { ok: false, errors: [] } as unknown as ApplyResult,
      "error: " + VARY_TEXTS.failed,
    ],
    ["a thrown error", new Error("time-out"), "error: time-out"],
  ])("shows %s and changes nothing", async (_, answer, toast) => {
    const t = host(answer, null);
    expect(await promoteDimension(t.h, "s1", { id: "d1", name: "width" })).toBeNull();
    expect(t.log).toEqual([toast]);
    expect(t.added).toEqual([]);
  });
});
