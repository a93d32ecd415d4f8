// Export DXF against a scripted session: the bytes are saved under the backend's
// name or the document's, with the DXF type; a failure is a toast and nothing is
// written; a second press while one export runs sends nothing.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setCurrentSession, type BackendSession } from "../session";
import { mainState } from "../store";
import { exportFlatDxf } from "./flatActions";
import type { SheetBody } from "./flatPattern";

const saved = vi.hoisted(() => [] as unknown[][]);
vi.mock("../files/exchange", () => ({
  FILTERS: { dxf: { name: "DXF", extensions: ["dxf"] } },
  saveFile: async (...args: unknown[]) => {
    saved.push(args);
    return String(args[0]);
  },
}));

const body = {
  id: "f-1a2b/body[0]",
  meshId: "f-1a2b/body[0]",
  component: null,
  name: "B",
  meta: {},
} as SheetBody;

function scripted(answer: (params: unknown) => Promise<unknown>) {
  const calls: unknown[] = [];
  const session = {
    client: {
      request: (method: string, params: unknown) => {
        calls.push([method, params]);
        return answer(params);
      },
    },
  };
  setCurrentSession(session as unknown as BackendSession);
  return calls;
}

beforeEach(() => {
  saved.length = 0;
  mainState().set({ docId: "d1", document: { id: "d1", name: "A/B: C", schema_version: 1 }, toasts: [] });
});
afterEach(() => setCurrentSession(null));

describe("DXF export", () => {
  it("saves the decoded bytes under the document's name, once at a time", async () => {
    const calls = scripted(async () => ({ dxf: btoa("0\nEOF\n") }));
    await Promise.all([exportFlatDxf(body, "f-1a2b/face[2]"), exportFlatDxf(body, null)]);
    expect(calls).toEqual([
      [
        "sheet_metal.flat_pattern",
        { doc_id: "d1", body: "f-1a2b/body[0]", face: "f-1a2b/face[2]", svg: false, dxf: true },
      ],
    ]);
    expect(saved).toHaveLength(1);
    const [name, bytes, mime, filters] = saved[0];
    expect([name, new TextDecoder().decode(bytes as Uint8Array), mime, filters]).toEqual([
      "A_B_ C-f-1a2b_body_0_-flat.dxf",
      "0\nEOF\n",
      "application/dxf",
      [{ name: "DXF", extensions: ["dxf"] }],
    ]);
  });

  it("takes only the last segment of the backend's name", async () => {
    scripted(async () => ({ dxf: btoa("x"), filename: "../../home/u/.bashrc/flat.dxf" }));
    await exportFlatDxf(body, null);
    expect(saved[0][0]).toBe("flat.dxf");
  });

  it("shows a failure as a toast and writes nothing", async () => {
    scripted(async () => {
      throw new Error("no planar face");
    });
    await exportFlatDxf(body, null);
    expect(saved).toEqual([]);
    expect(mainState().toasts.map((t) => [t.kind, t.text])).toEqual([
      ["error", "Export DXF: no planar face"],
    ]);
  });
});
