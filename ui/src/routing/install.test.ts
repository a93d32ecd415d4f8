// The Routing workspace as installed in the page: its tools' texts and toggles,
// what they say without a route, the selection that follows the viewport, and
// the list downloads with their names, types and requests.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { command } from "../registry/commands";
import { labelOf } from "../registry/commandTypes";
import type { ToolCommand } from "../ribbon/toolRecords";
import { selectionState } from "../selection";
import { initialDocFields, mainState } from "../store";
import { installRouting } from "./install";
import { downloadList } from "./listDownloads";
import { setRoutingHost } from "./routingActions";
import { routingState } from "./routingStore";
import { routeOf, ScriptedRoutingHost } from "./testing";

const tool = (name: string) => command("tool.routing." + name) as ToolCommand;
const toasts = () => mainState().toasts.map((t) => t.text);
const route = (fields: Record<string, unknown>) => ({ id: "r-1", name: "Line 1/2", kind: "pipe", ...fields });

beforeAll(() => {
  installRouting();
});

beforeEach(() => {
  mainState().set({
    ...initialDocFields("doc-1"),
    document: { schema_version: 1, id: "doc-1", name: "Plant A", routes: [route({})] },
    toasts: [],
    dialog: null,
  });
  routingState().reset();
});

describe("the installed workspace", () => {
  it("gives the tools their texts and hints", () => {
    expect(labelOf(tool("new_route"))).toBe("New Route");
    expect(labelOf(tool("add_cpoint"))).toBe("Add C-point");
    expect(tool("flatten").hint).toBe(
      "The selected harness laid flat (nailboard): segment lengths, bundle diameters, connectors and pins",
    );
  });

  it.each([
    ["insert_fitting", "Select a route first (browser or viewport) to insert a fitting"],
    ["add_clip", "Select a route first (browser or viewport) to add a clip"],
    ["edit_spec", "Select a route first (browser or viewport) to edit its spec"],
    ["split_segment", "Select a route first (browser or viewport) to split a segment"],
    ["edit_spools", "Select a route first (browser or viewport) to edit its spools"],
  ])("%s without a route says %s", async (name, text) => {
    await tool(name).run();
    expect(toasts()).toEqual([text]);
    expect(routingState().dialog).toBeNull();
  });

  it("opens a dialog for the selected route, wires and spools only for their kinds", async () => {
    routingState().set({ routeId: "r-1" });
    await tool("edit_wires").run();
    expect(toasts()).toEqual(["Wires are for harness and cable routes"]);
    await tool("edit_spools").run();
    expect(routingState().dialog).toEqual({ kind: "spools", routeId: "r-1" });
  });

  it("Add C-point opens the feature dialog for a connection point", async () => {
    await tool("add_cpoint").run();
    expect(mainState().dialog).toEqual({ kind: "feature", mode: "create", featureType: "connection_point" });
  });

  it("the panel tools are toggles that follow the store", async () => {
    expect(tool("route_checks").selected?.()).toBe(false);
    await tool("route_checks").run();
    expect(routingState().checksOpen).toBe(true);
    expect(tool("route_checks").selected?.()).toBe(true);
    routingState().set({ issue: 2 });
    await tool("route_checks").run();
    expect(routingState()).toMatchObject({ checksOpen: false, issue: null });
  });

  it("a pick on a route's path selects the route and its segment; a route that leaves the document is let go", () => {
    mainState().set({
      qovr: {
        bodies: [
          {
            meta: {
              id: "r-1/path",
              construction: "route_path",
              route_id: "r-1",
              faces: [],
              edges: [],
              vertices: [],
            },
          },
        ],
      } as never,
    });
    selectionState().setSelection([{ bodyId: "r-1/path", kind: "edge", name: "r-1/path.s2[0]" }]);
    expect(routingState()).toMatchObject({ routeId: "r-1", segmentId: "s2" });
    routingState().set({ dialog: { kind: "spec", routeId: "r-1" } });
    mainState().set({ document: { schema_version: 1, id: "doc-1", routes: [] } });
    expect(routingState()).toMatchObject({ routeId: null, segmentId: null, dialog: null });
  });
});

describe("list downloads", () => {
  let host: ScriptedRoutingHost;
  const saved: { name: string; mime: string; filters: string[]; text: string }[] = [];
  const save = async (
    name: string,
    bytes: Uint8Array,
    mime: string,
    filters: readonly { name: string }[],
  ) => {
    saved.push({ name, mime, filters: filters.map((f) => f.name), text: new TextDecoder().decode(bytes) });
  };
  beforeEach(() => {
    host = new ScriptedRoutingHost();
    setRoutingHost(host);
    saved.length = 0;
  });
  afterEach(() => setRoutingHost(null));

  it("saves a route's cut list as CSV under the document's and route's names made safe", async () => {
    host.answers.set("routing.list", () => ({ csv: "a,b\n" }));
    expect(await downloadList("doc-1", routeOf(route({})), "cut_list", "csv", save)).toBe(true);
    expect(saved).toEqual([
      { name: "Plant A Line 1_2 Cut list.csv", mime: "text/csv", filters: ["CSV"], text: "a,b\n" },
    ]);
    expect(host.requests).toEqual([
      {
        method: "routing.list",
        params: { doc_id: "doc-1", kind: "cut_list", format: "csv", route_id: "r-1" },
      },
    ]);
  });

  it("asks for all routes' wire list without a route id; XLSX is decoded from Base64", async () => {
    host.answers.set("routing.list", () => ({ xlsx: btoa("PK") }));
    await downloadList("doc-1", null, "wire_list", "xlsx", save);
    expect(host.requests[0].params).toEqual({ doc_id: "doc-1", kind: "wire_list", format: "xlsx" });
    expect(saved[0]).toMatchObject({ name: "Plant A Wire list.xlsx", filters: ["Excel"], text: "PK" });
  });

  it("a pipe route's PCF, and a failure as an error toast with nothing saved", async () => {
    host.answers.set("routing.pcf", () => ({ pcf: "ISOGEN-FILES" }));
    await downloadList("doc-1", routeOf(route({})), "pcf", "pcf", save);
    expect(saved[0]).toMatchObject({
      name: "Plant A Line 1_2 PCF.pcf",
      filters: ["PCF"],
      text: "ISOGEN-FILES",
    });
    expect(await downloadList("doc-1", null, "bom", "csv", save)).toBe(false);
    expect(host.toasts).toEqual([{ kind: "error", text: "method routing.list not found" }]);
    expect(saved).toHaveLength(1);
  });

  it("one download at a time", async () => {
    let release = () => {};
    host.answers.set("routing.list", () => new Promise((go) => (release = () => go({ csv: "" }))));
    const first = downloadList("doc-1", null, "bom", "csv", save);
    expect(await downloadList("doc-1", null, "bom", "csv", save)).toBe(false);
    release();
    expect(await first).toBe(true);
    expect(host.requests).toHaveLength(1);
  });
});
