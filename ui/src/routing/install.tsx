// The Routing workspace joins the page: the session becomes its host, the
// ribbon's tools get their actions and toggles, the route selection follows the
// viewport's, the selected route's bodies are highlighted, the Routes section
// joins the browser, and the dialogs and panels join the viewport's overlays.

import { errorText } from "../base/errors";
import { implement, implementSelected, registerCommands } from "../registry/commands";
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { toolCommandId } from "../ribbon/toolMap";
import { registryState, deactivateActiveInput } from "../selection/inputRegistry";
import { useSelectionStore } from "../selection/selectionStore";
import { currentSession } from "../session/backendSession";
import { mainState, useMainStore } from "../store/mainStore";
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

const toolId = (name: string) => toolCommandId("Routing", name);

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
    implement(toolId("new_route"), () => routingState().set({ dialog: { kind: "new", routeId: null } })),
    implement(toolId("draw_path"), toggleDraw),
    implement(toolId("split_segment"), toggleSplit),
    implement(toolId("auto_route"), () =>
      autoRoute(selectedRoute(), routingState().segmentId).catch((e: unknown) =>
        mainState().toast("error", errorText(e)),
      ),
    ),
    implement(toolId("add_cpoint"), () =>
      mainState().openDialog({ kind: "feature", mode: "create", featureType: "connection_point" }),
    ),
    implement(toolId("insert_fitting"), () => openRouteDialog("fitting", NEEDS.insert_fitting)),
    implement(toolId("add_clip"), () => openRouteDialog("clip", NEEDS.add_clip)),
    implement(toolId("edit_spec"), () => openRouteDialog("spec", NEEDS.edit_spec)),
    implement(toolId("edit_constraints"), () => openRouteDialog("constraints", NEEDS.edit_constraints)),
    implement(toolId("edit_wires"), () => openRouteDialog("wires", NEEDS.edit_wires)),
    implement(toolId("edit_spools"), () => openRouteDialog("spools", NEEDS.edit_spools)),
    implement(toolId("route_checks"), togglePanel("checksOpen")),
    implement(toolId("flatten"), togglePanel("nailboardOpen")),
    implement(toolId("lists"), togglePanel("listsOpen")),
    implement(toolId("isometric"), togglePanel("isoOpen")),
    ...toggles.map(([name, on]) =>
      implementSelected(
        toolId(name),
        () => on(routingState()),
        (listener) => watchFields(useRoutingStore, [on], () => listener()),
      ),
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
