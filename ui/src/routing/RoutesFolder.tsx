// The browser's Routes section: one row per route (those the filter matches)
// with its kind, name, status badge and eye; expanded, its segments, items and
// wires with their lengths. Its menu edits the route spec, shows, suppresses or
// deletes the route.

import { rpc } from "../backend";
import { useMemo, useState } from "react";
import { docBrowserState, useBrowserStore } from "../browser/browserStore";
import { normalFilter } from "../browser/filter";
import { EyeButton, Folder } from "../browser/rows";
import { Icon } from "../icons/Icon";
import { mainState, useMainStore } from "../store";
import { ContextMenu } from "../ui/Display";
import { Badge } from "../ui/Feedback";
import { MenuItem, MenuSeparator } from "../ui/Menu";
import { cx } from "../ui/cx";
import { useRoutes, useRoutingReport } from "./routeData";
import {
  routeMatches,
  ROUTES_TEXTS,
  segmentRowText,
  spaced,
  statusBadge,
  wholeMm,
  wireRowText,
  type Route,
  type RouteKind,
} from "./routeModel";
import { readStatuses, type StatusRecord } from "./routeOutputs";
import { runOp } from "./routingActions";
import { routingState, useRoutingStore } from "./routingStore";

const KIND_ICONS: Record<RouteKind, string> = {
  pipe: "route_pipe",
  tube: "route_tube",
  hose: "route_hose",
  cable: "route_cable",
  harness: "route_harness",
  busbar: "route_busbar",
  duct: "route_duct",
};

const FOLDER_KEY = "folder:" + ROUTES_TEXTS.section;
const EMPTY = new Map<string, StatusRecord>();

function RouteRow({ route, status }: { route: Route; status: StatusRecord | undefined }) {
  const [open, setOpen] = useState(false);
  const selected = useRoutingStore((s) => s.routeId === route.id);
  const badge = statusBadge(route, status ? status.issues : null);
  const items = status?.items ?? [];
  return (
    <li data-route-row={route.id}>
      <div
        className={cx(
          "flex items-center gap-1 rounded-mark px-1 py-0.5",
          selected && "bg-selected text-on-selected",
          route.suppressed && "opacity-45",
        )}
      >
        <button
          type="button"
          aria-expanded={open}
          aria-label={(open ? ROUTES_TEXTS.collapse : ROUTES_TEXTS.expand) + " " + route.name}
          className="zorvi-caption w-3 text-fg-subtle"
          onClick={() => setOpen(!open)}
        >
          {open ? "▾" : "▸"}
        </button>
        <Icon name={KIND_ICONS[route.kind]} size={14} />
        <button
          type="button"
          className={cx("zorvi-body-s min-w-0 flex-1 truncate text-left", route.suppressed && "line-through")}
          onClick={() => routingState().set({ routeId: route.id, segmentId: null })}
          onContextMenu={(event) => {
            event.preventDefault();
            routingState().set({
              routeId: route.id,
              segmentId: null,
              menu: { x: event.clientX, y: event.clientY, routeId: route.id },
            });
          }}
        >
          {route.name}
        </button>
        {badge ? (
          <span title={badge.tooltip} data-route-badge>
            <Badge intent={badge.intent}>{badge.text}</Badge>
          </span>
        ) : null}
        <EyeButton
          name={route.name}
          shown={route.visible}
          onPress={() => void runOp({ op: "route.edit", route_id: route.id, visible: !route.visible })}
        />
      </div>
      {open ? (
        <ul className="zorvi-caption pl-6 text-fg-muted">
          {route.segments.map((s) => (
            <li key={"s:" + s.id} className="flex gap-2">
              <span className="flex-1 truncate">{segmentRowText(s)}</span>
              <span className="tabular-nums">{wholeMm(status?.segments[s.id]?.length)}</span>
            </li>
          ))}
          {items
            .filter((item) => item.kind !== "wire")
            .map((item, i) => (
              <li key={"i:" + i} className="flex gap-2">
                <span className="flex-1 truncate">{spaced(String(item.kind ?? ""))}</span>
                <span className="tabular-nums">{wholeMm(item.length)}</span>
              </li>
            ))}
          {route.wires.map((w, i) => (
            <li key={"w:" + i} className="flex gap-2">
              <span className="flex-1 truncate">{wireRowText(w)}</span>
              <span className="tabular-nums">
                {wholeMm(status?.wires.find((x) => x.id === w.id)?.length)}
              </span>
            </li>
          ))}
        </ul>
      ) : null}
    </li>
  );
}

export function RoutesFolder() {
  const routes = useRoutes();
  const docId = useMainStore((s) => s.docId);
  const filter = useBrowserStore((s) => normalFilter(docBrowserState(s.docs, docId).filter));
  // Every route's badge from one request without a route id.
  const outcome = useRoutingReport(rpc.routing.status, routes.length > 0 ? {} : null, readStatuses);
  const statuses = outcome.status === "done" ? outcome.answer : EMPTY;
  const shown = useMemo(() => routes.filter((r) => routeMatches(r, filter)), [routes, filter]);
  if (shown.length === 0) return null;
  return (
    <Folder folderKey={FOLDER_KEY} label={ROUTES_TEXTS.section} count={shown.length} openAtStart>
      {shown.map((route) => (
        <RouteRow key={route.id} route={route} status={statuses.get(route.id)} />
      ))}
    </Folder>
  );
}

export function RouteMenu() {
  const menu = useRoutingStore((s) => s.menu);
  const routes = useRoutes();
  const route = routes.find((r) => r.id === menu?.routeId);
  if (!menu || !route) return null;
  const close = () => routingState().set({ menu: null });
  const actions: [string, string, () => unknown][] = [
    [
      "spec",
      ROUTES_TEXTS.editSpec,
      () => {
        mainState().setWorkspace("Routing");
        routingState().set({ routeId: route.id, dialog: { kind: "spec", routeId: route.id } });
      },
    ],
    [
      "visible",
      route.visible ? ROUTES_TEXTS.hide : ROUTES_TEXTS.show,
      () => runOp({ op: "route.edit", route_id: route.id, visible: !route.visible }),
    ],
    [
      "suppress",
      route.suppressed ? ROUTES_TEXTS.unsuppress : ROUTES_TEXTS.suppress,
      () => runOp({ op: "route.edit", route_id: route.id, suppressed: !route.suppressed }),
    ],
    ["delete", ROUTES_TEXTS.delete, () => runOp({ op: "route.delete", route_id: route.id })],
  ];
  return (
    <ContextMenu x={menu.x} y={menu.y} label={ROUTES_TEXTS.menu(route.name)} onClose={close}>
      {actions.map(([id, label, run]) => [
        id === "delete" ? <MenuSeparator key="-" /> : null,
        <MenuItem
          key={id}
          id={id}
          className={id === "delete" ? "text-danger" : undefined}
          onAction={() => {
            close();
            void run();
          }}
        >
          {label}
        </MenuItem>,
      ])}
    </ContextMenu>
  );
}
