// The mock server and the scripted test backend answer the method table's own
// methods: a method the table does not name, a param it does not give or an
// answer of another shape does not compile (the type check fails on a
// directive below that no longer finds its error).

import { describe, expect, it } from "vitest";
import { ScriptedHandlers } from "../session/scriptedBackend";
import type { MockMethods } from "./server";

describe("the servers' methods", () => {
  it("are the table's, with its params and its answers", () => {
    const served: MockMethods = {
      "doc.save": (_connection, params) => ({ path: params.path ?? "/mock/part.talvo" }),
      // @ts-expect-error a method the table does not name
      "doc.fetch": () => ({}),
      // @ts-expect-error a param the table does not give
      "doc.rename": (_connection, params) => ({ title: params.title }),
    };
    const handlers = new ScriptedHandlers()
      .set("doc.get", (params) => ({ doc_id: params.doc_id, revision: params.revision }))
      // @ts-expect-error a method the table does not name
      .set("doc.fetch", () => ({}))
      // @ts-expect-error an answer of another shape
      .set("doc.save", () => ({ path: 3 }));
    expect(Object.keys(served)).toEqual(["doc.save", "doc.fetch", "doc.rename"]);
    expect(handlers.has("doc.get") && handlers.has("doc.save")).toBe(true);
  });
});
