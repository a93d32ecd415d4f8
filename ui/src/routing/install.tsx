// The Routing workspace joins the page: the session becomes its host, the
// ribbon's tools (their records here) join the ribbon, the route selection follows the
// viewport's, the selected route's bodies are highlighted, the Routes section
// joins the browser, and the dialogs and panels join the viewport's overlays.

import { errorText } from "../base/errors";
import { commandsChanged, registerCommands } from "../registry/commands";
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { registerTools, type WorkspaceTool } from "../ribbon/toolRecords";
import { hasDocument, currentSession } from "../session";
import { registryState, deactivateActiveInput, useSelectionStore } from "../selection";
import { mainState, useMainStore } from "../store";
import { documentRoutes, pathBodyId, routeOfPick, type Route } from "./routeModel";
import { setRoutingHost, type RoutingHost } from "./routingHost";
import { routingState, useRoutingStore, type RoutingDialogKind, type RoutingState } from "./routingStore";
import { needRoute, NEEDS, ROUTING_TEXTS } from "./routingTexts";
import { chunk, fromChunk, lazyAction, lazyComponent, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// What the workspace sends (drawing, auto-routing, the dialogs' ops) loads with its first use.
const actions = chunk("the Routing workspace's actions", () => import("./routingActions"));
const startDrawing = lazyAction(actions, (m) => m.startDrawing);
const autoRoute = lazyAction(actions, (m) => m.autoRoute);
/** Nothing is cached before the actions have loaded. */
const forgetSpecs = () => actions.current()?.forgetSpecs();

// The browser's Routes section, loaded once the document has a route; its menu with it.
const folder = chunk("the Routes section", () => import("./RoutesFolder"));
const RoutesFolder = lazyComponent(
  fromChunk(folder, (m) => m.RoutesFolder),
  { useWanted: () => useMainStore((s) => (s.document?.routes?.length ?? 0) > 0) },
);
const RouteMenu = lazyOverlay(
  fromChunk(folder, (m) => m.RouteMenu),
  () => useRoutingStore((s) => s.menu !== null),
  { card: false },
);

// The workspace's drawing over the viewport and its panels: a chunk loaded when the Routing
// workspace is first shown.
const RoutingOverlay = lazyOverlay(
  fromChunk(
    chunk("the Routing workspace", () => import("./RoutingOverlay")),
    (m) => m.RoutingOverlay,
  ),
  () => useMainStore((s) => s.workspace === "Routing"),
  { card: false },
);

/** The document session as the workspace's host. */
const sessionHost: RoutingHost = {
  docId: () => mainState().docId,
  async apply(op) {
    const session = currentSession();
    if (!session) return { ok: false, errors: [{ message: "not connected" }] };
    return session.apply(op);
  },
  request(method, params, timeoutMs) {
    const session = currentSession();
    if (!session) return Promise.reject(new Error("not connected"));
    return session.client.request(method, params, timeoutMs);
  },
  toast: (kind, text) => mainState().toast(kind, text),
  async preview(op) {
    return currentSession()?.preview(op) ?? null;
  },
  clearPreview: () => currentSession()?.clearPreview(),
  commitPreview: (revision) => currentSession()?.commitPreview(revision),
};

export function selectedRoute(): Route | null {
  const { routeId } = routingState();
  return documentRoutes(mainState().document).find((r) => r.id === routeId) ?? null;
}

/** A dialog of the selected route, or the text of what is missing. */
function openRouteDialog(kind: Exclude<RoutingDialogKind, "new">, needs: string): void {
  const route = selectedRoute();
  if (!route) {
    mainState().toast("info", needRoute(needs));
    return;
  }
  if (kind === "wires" && route.kind !== "harness" && route.kind !== "cable") {
    mainState().toast("info", ROUTING_TEXTS.wiresOnly);
    return;
  }
  if (kind === "spools" && route.kind !== "pipe") {
    mainState().toast("info", ROUTING_TEXTS.spoolsOnly);
    return;
  }
  routingState().set({ dialog: { kind, routeId: route.id } });
}

type PanelFlag = "checksOpen" | "nailboardOpen" | "listsOpen" | "isoOpen";

const togglePanel = (flag: PanelFlag) => () => {
  const open = !routingState()[flag];
  routingState().set({ [flag]: open, ...(flag === "checksOpen" && !open ? { issue: null } : {}) });
};

function toggleDraw(): void {
  if (routingState().draw) routingState().set({ draw: null });
  else void startDrawing(selectedRoute());
}

function toggleSplit(): void {
  if (routingState().split) {
    routingState().set({ split: null });
    return;
  }
  const route = selectedRoute();
  if (!route) mainState().toast("info", needRoute(NEEDS.split_segment));
  else routingState().set({ split: route.id, draw: null });
}

const toggles: [string, (s: RoutingState) => boolean][] = [
  ["draw_path", (s) => s.draw !== null],
  ["split_segment", (s) => s.split !== null],
  ["route_checks", (s) => s.checksOpen],
  ["flatten", (s) => s.nailboardOpen],
  ["lists", (s) => s.listsOpen],
  ["isometric", (s) => s.isoOpen],
];
const isOn = new Map(toggles);

/** The workspace's tools; a toggle is on while the store's mode or panel is. */
function routingTools(): WorkspaceTool[] {
  const tool = (id: string, icon: string, label: string, hint: string, run: () => unknown): WorkspaceTool => {
    const on = isOn.get(id);
    return {
      id,
      icon,
      label,
      hint,
      enabled: hasDocument,
      run,
      ...(on ? { selected: () => on(routingState()) } : {}),
    };
  };
  return [
    tool(
      "new_route",
      "route_new",
      "New Route",
      "New route between two connection points (or route nodes): kind, spec, size, path type",
      () => routingState().set({ dialog: { kind: "new", routeId: null } }),
    ),
    tool(
      "draw_path",
      "route_draw",
      "Draw Path",
      "Continue the selected route point by point: click C-points, route nodes, faces or empty space (Escape ends)",
      toggleDraw,
    ),
    tool(
      "split_segment",
      "route_split",
      "Split Segment",
      "Click a segment of the selected route to insert a node there (a branch point or a corner to drag)",
      toggleSplit,
    ),
    tool(
      "auto_route",
      "route_auto",
      "Auto-route",
      "Turn the selected segment (or the route's first) into an orthogonal auto-route around the model, with clearance",
      () =>
        autoRoute(selectedRoute(), routingState().segmentId).catch((e: unknown) =>
          mainState().toast("error", errorText(e)),
        ),
    ),
    tool(
      "add_cpoint",
      "connection_point",
      "Add C-point",
      "Connection point on the active component: where routes start / end, its direction, route type, size, end type and pins",
      () => mainState().openDialog({ kind: "feature", mode: "create", featureType: "connection_point" }),
    ),
    tool(
      "insert_fitting",
      "route_fitting",
      "Insert Fitting",
      "Insert or replace the fitting at a node of the selected route (elbow, tee, reducer, flange, cap...)",
      () => openRouteDialog("fitting", NEEDS.insert_fitting),
    ),
    tool(
      "add_clip",
      "route_clip",
      "Add Clip",
      "Add a clip (P-clamp, cable tie, grommet) on a segment of the selected route",
      () => openRouteDialog("clip", NEEDS.add_clip),
    ),
    tool(
      "edit_spec",
      "route_spec",
      "Edit Spec",
      "Spec, size, bend radius and sleeving of the selected route (the route is rebuilt)",
      () => openRouteDialog("spec", NEEDS.edit_spec),
    ),
    tool(
      "edit_constraints",
      "route_constraint",
      "Constraints",
      "Path constraints of the selected route: length, axis, angle, coordinate, face offset",
      () => openRouteDialog("constraints", NEEDS.edit_constraints),
    ),
    tool(
      "edit_wires",
      "route_wire",
      "Wires",
      "Harness / cable wires between connector C-points: pins, wire table or OD, colour, separation class",
      () => openRouteDialog("wires", NEEDS.edit_wires),
    ),
    tool(
      "edit_spools",
      "route_spool",
      "Spools",
      "Shop-prefabricated spools of the selected pipe route: a name and the segments welded together",
      () => openRouteDialog("spools", NEEDS.edit_spools),
    ),
    tool(
      "route_checks",
      "route_checks",
      "Route Checks",
      "Rule checks of every route: clashes, bend radius, straight lengths, fill, open ends, mismatches",
      togglePanel("checksOpen"),
    ),
    tool(
      "flatten",
      "route_flatten",
      "Flatten Harness",
      "The selected harness laid flat (nailboard): segment lengths, bundle diameters, connectors and pins",
      togglePanel("nailboardOpen"),
    ),
    tool(
      "lists",
      "route_lists",
      "Lists",
      "Cut list, bend table, hole list, wire list and route BOM as CSV / XLSX; PCF of pipe routes",
      togglePanel("listsOpen"),
    ),
    tool(
      "isometric",
      "route_iso",
      "Isometric",
      "The centre line of a pipe, tube, busbar or duct route (or one of its spools) as an isometric drawing",
      togglePanel("isoOpen"),
    ),
  ];
}

/** Escape ends a drag, then drawing or splitting, then closes the dialog. */
function escape(): void {
  if (deactivateActiveInput()) return;
  const s = routingState();
  if (s.draw || s.split) routingState().set({ draw: null, split: null });
  else if (s.dialog) routingState().set({ dialog: null });
}

const ROUTE_LAYER = "routing:route";

/** The selected route's bodies are highlighted while it is selected. */
function highlightRoute(routeId: string | null): void {
  if (routeId === null) {
    registryState().setExtra(ROUTE_LAYER, null);
    return;
  }
  const bodies = (mainState().qovr?.bodies ?? [])
    .map((b) => b.meta)
    .filter((m) => m.id === pathBodyId(routeId) || m.route_id === routeId || m.route?.route_id === routeId);
  registryState().setExtra(
    ROUTE_LAYER,
    bodies.length > 0
      ? [{ refs: bodies.map((m) => ({ bodyId: m.id, kind: "body", name: m.id })), style: "highlight" }]
      : null,
  );
}

let installed = false;

export function installRouting(): () => void {
  if (installed) return () => {};
  installed = true;
  setRoutingHost(sessionHost);
  const stops: (() => void)[] = [
    registerTools("Routing", routingTools()),
    // The toggles show the store's modes and panels.
    watchFields(
      useRoutingStore,
      toggles.map(([, on]) => on),
      () => commandsChanged(),
    ),
    fillSlot("browserRoutes", RoutesFolder),
    joinSlot("dialogs", RouteMenu),
    joinSlot("viewportOverlays", RoutingOverlay),
    // The last picked item of a route selects that route and the segment its edge names.
    watchFields(useSelectionStore, ["selection"], (state) => {
      const last = state.selection.at(-1);
      if (!last) return;
      const meta = mainState().qovr?.bodies.find((b) => b.meta.id === last.bodyId)?.meta;
      const picked = routeOfPick(last, meta);
      if (picked) routingState().set({ routeId: picked.routeId, segmentId: picked.segmentId });
    }),
    watchFields(useRoutingStore, ["routeId"], (state) => highlightRoute(state.routeId)),
    // A route that left the document takes its selection and dialog with it; new bodies are highlighted again.
    watchFields(useMainStore, ["docId", "qovr", "document"], (state, was) => {
      if (state.docId !== was.docId) {
        routingState().reset();
        forgetSpecs();
        return;
      }
      if (state.qovr !== was.qovr) highlightRoute(routingState().routeId);
      if (state.document === was.document) return;
      const ids = new Set(documentRoutes(state.document).map((r) => r.id));
      const s = routingState();
      const gone = (id: string | null | undefined) => id != null && !ids.has(id);
      const changes: Partial<RoutingState> = {};
      if (gone(s.routeId)) Object.assign(changes, { routeId: null, segmentId: null });
      if (s.dialog && gone(s.dialog.routeId)) changes.dialog = null;
      if (gone(s.draw?.routeId)) changes.draw = null;
      if (gone(s.split)) changes.split = null;
      if (Object.keys(changes).length > 0) routingState().set(changes);
    }),
  ];
  registerCommands([
    {
      id: "routing.escape",
      label: "End drawing or close the routing dialog",
      keys: [{ chord: "Escape", tier: "canvas" }],
      enabled: () => {
        const s = routingState();
        return (
          mainState().workspace === "Routing" && (s.draw !== null || s.split !== null || s.dialog !== null)
        );
      },
      run: escape,
    },
  ]);
  extendTestHook({ routingStore: useRoutingStore });
  return () => {
    installed = false;
    setRoutingHost(null);
    stops.forEach((stop) => stop());
  };
}
