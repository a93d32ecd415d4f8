// Drawings in the mock server: the operations keep them in the document, and a
// render lays out the sheet without geometry; only the SVG file is exported.
import { afterEach, describe, expect, it } from "vitest";
import { RpcClient } from "../backend/rpcClient";
import { MockServer } from ".";

let client: RpcClient | null = null;
afterEach(() => client?.stop());

async function withDrawing() {
  const server = new MockServer({ latencyMs: 0, recomputeMs: 0, deterministicIds: true });
  client = new RpcClient({ transport: server.transport("user:local"), reconnect: false });
  client.start();
  const { doc_id } = (await client.request("doc.create", { name: "Part" })) as { doc_id: string };
  const apply = (op: Record<string, unknown>) => client!.request("op.apply", { doc_id, op });
  await apply({
    op: "drawing.create",
    drawing_id: "d1",
    name: "Part <1>",
    sheet: { size: "A4", orientation: "landscape", scale: "1:2", projection: "first_angle", standard: "iso" },
    title_block: { template: "iso7200", fields: { title: "Bracket & plate" } },
  });
  await apply({
    op: "drawing.add_view",
    drawing_id: "d1",
    view: { id: "v1", kind: "base", orientation: "front", position: null },
  });
  await apply({
    op: "drawing.add_view",
    drawing_id: "d1",
    view: { id: "v2", kind: "projected", parent: "v1", direction: "below_right", position: null },
  });
  const render = (params: Record<string, unknown>) =>
    client!.request("drawing.render", { doc_id, drawing_id: "d1", ...params });
  return { doc_id, apply, render };
}

describe("drawings in the mock server", () => {
  it("lays out the sheet with its views, escaping the document's text", async () => {
    const { render } = await withDrawing();
    const layout = (await render({ format: "svg", text: true, interactive: true })) as {
      sheet: unknown;
      views: { id: string; position: number[] }[];
      svg: string;
    };
    expect(layout.sheet).toEqual({ width: 297, height: 210 });
    const [base, projected] = layout.views;
    expect(projected.position[0]).toBeGreaterThan(base.position[0]);
    expect(projected.position[1]).toBeLessThan(base.position[1]);
    expect(layout.svg).toContain('data-id="v1"');
    expect(layout.svg).toContain("Bracket &amp; plate");
    expect(layout.svg).not.toContain("<1>");
  });

  it("lays a preview out with the drawing and reports annotations that need geometry", async () => {
    const { render } = await withDrawing();
    const preview = [
      {
        op: "drawing.add_annotation",
        drawing_id: "d1",
        item: { id: "preview", kind: "dimension", view: "v1" },
      },
    ];
    const layout = (await render({ format: "json", preview })) as { annotations: unknown[]; svg?: string };
    expect(layout.svg).toBeUndefined();
    expect(layout.annotations).toEqual([
      {
        id: "preview",
        status: "dangling",
        text: "",
        message: "the mock server computes no geometry",
        candidates: [],
      },
    ]);
  });

  it("exports the sheet as SVG and refuses PDF", async () => {
    const { render, apply } = await withDrawing();
    const file = (await render({ format: "svg", width: 3000 })) as {
      filename: string;
      mime: string;
      data: string;
    };
    expect([file.filename, file.mime, atob(file.data).startsWith("<svg")]).toEqual([
      "Part <1>.svg",
      "image/svg+xml",
      true,
    ]);
    await expect(render({ format: "pdf", width: 3000 })).rejects.toThrow(
      "drawing.render as pdf is not supported by the mock server",
    );
    await apply({ op: "drawing.delete", drawing_id: "d1" });
    await expect(render({ format: "json" })).rejects.toThrow("drawing d1 not found");
  });
});
