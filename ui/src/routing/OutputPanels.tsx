// The panels of what the backend reports about routes: the selected route's
// facts, tables and issues; the rule checks of every route (selecting one turns
// the camera to it); the lists for download; the isometric drawing and the
// harness nailboard. Each asks again when the mesh revision changes; a failed
// request shows its message in the panel.

import { rpc } from "../backend";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { errorText } from "../base/errors";
import { asList, asRecord } from "../base/json";
import { scale, sub, type Vec3 } from "../base/vec3";
import { registryState, type PickRef } from "../selection";
import type { LatestOutcome } from "../session";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Badge, ErrorAlert, NoteBanner, Spinner } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, Labelled } from "../ui/plainFields";
import { useCurrentViewport } from "../viewport";
import { BASELINE_DROP, layoutIsometric, readIsometric, type IsoAnswer } from "./isometric";
import { layoutNailboard, readFlatten, type FlatAnswer } from "./nailboard";
import { useRoutes, useRoutingReport } from "./routeData";
import { KIND_LABELS, pathBodyId, spaced, type Route } from "./routeModel";
import {
  bendPlane,
  checkSummary,
  endText,
  issueExtra,
  issueGroups,
  itemRow,
  LIST_KINDS,
  mm,
  plain,
  ratingText,
  readCheck,
  readStatuses,
  routeLength,
  sizeText,
  statusText,
  type CheckIssue,
  type CheckRecord,
  type ListKind,
  type StatusRecord,
} from "./routeOutputs";
import { downloadList } from "./listDownloads";
import { routingState, useRoutingStore } from "./routingStore";
import { LAYOUT_KEYS, OUTPUT_TEXTS } from "./routingTexts";

function Outcome<T>({
  outcome,
  busy,
  children,
}: {
  outcome: LatestOutcome<T>;
  busy: string;
  children: (answer: T) => ReactNode;
}) {
  if (outcome.status === "pending") return <Spinner label={busy} />;
  if (outcome.status === "failed") return <ErrorAlert>{errorText(outcome.error)}</ErrorAlert>;
  if (outcome.status === "done") return <>{children(outcome.answer)}</>;
  return null;
}

function Facts({ rows }: { rows: [string, string][] }) {
  return (
    <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5">
      {rows.map(([label, value]) => (
        <div key={label} className="contents">
          <dt className="text-fg-subtle">{label}</dt>
          <dd className="tabular-nums text-fg">{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Table({ label, columns, rows }: { label: string; columns: string[]; rows: ReactNode[][] }) {
  return (
    <table className="zorvi-caption w-full" aria-label={label}>
      <caption className="text-left font-medium text-fg">{label}</caption>
      <thead>
        <tr>
          {columns.map((c) => (
            <th key={c} className="text-left font-medium text-fg-subtle">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => (
          <tr key={i}>
            {row.map((cell, j) => (
              <td key={j} className="tabular-nums">
                {cell}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

const s = (v: unknown) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

function BendTables({ status }: { status: StatusRecord }) {
  const bent = status.runs.filter(
    (r) => (r.kind === "tube" || r.kind === "busbar") && asList(r.bend_list).length > 0,
  );
  if (bent.length > 0)
    return (
      <>
        {bent.map((run, i) => (
          <div key={i} className="flex flex-col gap-1">
            <Facts
              rows={[
                ["Cut length", mm(run.cut_length)],
                ["Flatwise radius", mm(run.radius)],
                ["Edgewise radius", mm(run.radius_edge)],
                ["Rating", ratingText(run)],
                ["Holes", String(asList(run.holes).length)],
              ]}
            />
            <Table
              label={bent.length > 1 ? "Bend table " + s(run.item) : "Bend table"}
              columns={["#", "Plane", "A (°)", "Ri (mm)", "At (mm)"]}
              rows={asList(run.bend_list).map((b, n) => {
                const bend = asRecord(b);
                return [
                  String(n + 1),
                  bendPlane(bend),
                  plain(bend.angle),
                  plain(bend.radius),
                  plain(bend.at),
                ];
              })}
            />
            {asList(run.twists).length > 0 ? (
              <Table
                label="Twists"
                columns={["Segment", "Angle (°)", "Length", "At (mm)"]}
                rows={asList(run.twists).map((t) => {
                  const twist = asRecord(t);
                  return [s(twist.segment), plain(twist.angle), mm(twist.length), plain(twist.at)];
                })}
              />
            ) : null}
          </div>
        ))}
      </>
    );
  const lra = status.runs.filter((r) => r.kind === "tube" && asList(r.lra).length > 0);
  return (
    <>
      {lra.map((run, i) => (
        <div key={i} className="flex flex-col gap-1">
          <Facts
            rows={[
              ["Cut length", mm(run.cut_length)],
              ["Developed length", mm(run.developed_length)],
              ["Bend radius", mm(run.radius)],
            ]}
          />
          <Table
            label={lra.length > 1 ? "Bend table " + s(run.item) : "Bend table"}
            columns={["#", "L (mm)", "R (°)", "A (°)", "Radius"]}
            rows={asList(run.lra).map((l, n) => {
              const row = asRecord(l);
              return [String(n + 1), plain(row.l), plain(row.r), plain(row.a), plain(row.radius)];
            })}
          />
        </div>
      ))}
    </>
  );
}

function HoseFacts({ status }: { status: StatusRecord }) {
  const hose = status.items.find((i) => i.kind === "hose");
  if (!hose) return null;
  const data = asRecord(hose.data);
  return (
    <Facts
      rows={[
        ["Length", mm(data.overall_length ?? hose.length)],
        ["Cut length", mm(data.cut_length)],
        ["Required", mm(data.required)],
        ["Remaining", mm(data.remaining)],
        ["Min. radius", mm(data.min_radius) + " (limit " + mm(data.min_bend) + ")"],
      ]}
    />
  );
}

function IssueBadge({ kind, severity }: { kind: string; severity: string }) {
  return <Badge intent={severity === "error" ? "danger" : "warning"}>{spaced(kind)}</Badge>;
}

function RouteFacts({ route, status }: { route: Route; status: StatusRecord | undefined }) {
  const items = status?.items ?? [];
  const bundles = Object.entries(status?.bundles ?? {});
  return (
    <div className="flex flex-col gap-2">
      <Facts
        rows={[
          ["Kind", KIND_LABELS[route.kind]],
          ["Spec", route.spec || "-"],
          ["Size", status ? sizeText(status.size, route.size) : route.size || "-"],
          ["Length", mm(routeLength(status))],
          ["Status", statusText(route.suppressed, status)],
        ]}
      />
      {items.length > 0 ? (
        <Table
          label="Route items"
          columns={["Item", "Kind", "Node", "Length"]}
          rows={items.map((item) => {
            const row = itemRow(item);
            return [<span title={row.tooltip}>{row.item}</span>, row.kind, row.node, row.length];
          })}
        />
      ) : null}
      {status ? <BendTables status={status} /> : null}
      {status ? <HoseFacts status={status} /> : null}
      {bundles.length > 0 ? (
        <Table
          label="Bundles"
          columns={["Segment", "Ø (mm)", "Wires", "Length"]}
          rows={bundles.map(([id, b]) => [id, plain(b.outer), s(b.count), mm(b.length)])}
        />
      ) : null}
      {status && status.wires.length > 0 ? (
        <Table
          label="Wires"
          columns={["Wire", "From", "To", "Length"]}
          rows={status.wires.map((w) => [s(w.name) || s(w.id), endText(w.from), endText(w.to), mm(w.length)])}
        />
      ) : null}
      {status && status.issues.length > 0 ? (
        <section aria-label="Issues" className="flex flex-col gap-1">
          <h3 className="zorvi-caption font-medium text-fg">Issues</h3>
          {status.issues.map((issue, i) => (
            <p key={i} className="zorvi-caption flex items-center gap-2">
              <IssueBadge kind={issue.kind} severity={issue.severity} />
              <span>{issue.message}</span>
            </p>
          ))}
        </section>
      ) : null}
    </div>
  );
}

function RouteStatusPanel({ route }: { route: Route }) {
  const outcome = useRoutingReport(rpc.routing.status, { route_id: route.id }, readStatuses);
  return (
    <FloatingPanel
      title={route.name}
      label={OUTPUT_TEXTS.route}
      layoutKey={LAYOUT_KEYS.route}
      placement="top-right"
      onClose={() => routingState().set({ routeId: null, segmentId: null })}
      testId="routing-route"
      className="w-[380px]"
    >
      {outcome.status === "pending" ? <Spinner label={OUTPUT_TEXTS.updating} /> : null}
      {outcome.status === "failed" ? <ErrorAlert>{errorText(outcome.error)}</ErrorAlert> : null}
      <RouteFacts
        route={route}
        status={outcome.status === "done" ? outcome.answer.get(route.id) : undefined}
      />
    </FloatingPanel>
  );
}

const ISSUE_LAYER = "routing:issue";

/** The picks an issue names: its segments' path edges, its nodes and its items' bodies. */
function issuePicks(issue: CheckIssue): PickRef[] {
  const bodies = (mainState().qovr?.bodies ?? []).map((b) => b.meta);
  const path = bodies.find((m) => m.id === pathBodyId(issue.route));
  const picks: PickRef[] = [];
  if (path) {
    for (const edge of path.edges)
      if (issue.segments.some((id) => edge.name.startsWith(issue.route + "/path." + id + "[")))
        picks.push({ bodyId: path.id, kind: "edge", name: edge.name });
    for (const vertex of path.vertices)
      if (issue.nodes.some((id) => vertex.name === issue.route + "/node." + id))
        picks.push({ bodyId: path.id, kind: "vertex", name: vertex.name });
  }
  for (const meta of bodies) {
    const item = asRecord(meta.route).item;
    if (typeof item === "string" && issue.items.includes(item))
      picks.push({ bodyId: meta.id, kind: "body", name: meta.id });
  }
  return picks;
}

function CheckList({ check }: { check: CheckRecord }) {
  const routes = useRoutes();
  const selected = useRoutingStore((st) => st.issue);
  const viewport = useCurrentViewport();
  const summary = checkSummary(check);
  const choose = (index: number) => {
    const issue = check.issues[index];
    routingState().set({ issue: index, routeId: issue.route || routingState().routeId });
    if (issue.position && viewport) {
      const camera = viewport.getCameraState();
      const target = issue.position as Vec3;
      viewport.setCamera({ eye: sub(target, scale(camera.direction, 120)), target, up: camera.up });
    }
    const picks = issuePicks(issue);
    registryState().setExtra(ISSUE_LAYER, picks.length > 0 ? [{ refs: picks, style: "emphasis" }] : null);
  };
  return (
    <div className="flex flex-col gap-2">
      <div>
        <Badge intent={summary.intent}>{summary.text}</Badge>
      </div>
      {check.issues.length === 0 ? (
        <p className="zorvi-body-s text-fg-muted">{OUTPUT_TEXTS.allPass}</p>
      ) : (
        <div role="listbox" aria-label={OUTPUT_TEXTS.issues} className="flex flex-col gap-1">
          {issueGroups(check, routes).map((group) => (
            <section key={group.route} role="group" aria-label={group.title}>
              <h3 className="zorvi-caption font-medium text-fg">{group.title}</h3>
              {group.issues.map(({ index, issue }) => (
                <div
                  key={index}
                  role="option"
                  aria-selected={selected === index}
                  tabIndex={0}
                  className={
                    "zorvi-caption flex cursor-pointer flex-wrap items-center gap-2 rounded-mark px-1 py-0.5" +
                    (selected === index ? " bg-selected text-on-selected" : "")
                  }
                  onClick={() => choose(index)}
                  onKeyDown={(e) => e.key === "Enter" && choose(index)}
                >
                  <IssueBadge kind={issue.kind} severity={issue.severity} />
                  <span>{issue.message}</span>
                  {issueExtra(issue) ? <span className="text-fg-subtle">{issueExtra(issue)}</span> : null}
                </div>
              ))}
            </section>
          ))}
        </div>
      )}
    </div>
  );
}

function ChecksPanel() {
  const outcome = useRoutingReport(rpc.routing.check, {}, readCheck);
  useEffect(() => () => registryState().setExtra(ISSUE_LAYER, null), []);
  return (
    <FloatingPanel
      title={OUTPUT_TEXTS.checks}
      layoutKey={LAYOUT_KEYS.checks}
      placement="bottom-left"
      onClose={() => routingState().set({ checksOpen: false, issue: null })}
      testId="routing-checks"
      className="w-[380px]"
    >
      <Outcome outcome={outcome} busy={OUTPUT_TEXTS.checking}>
        {(check) => <CheckList check={check} />}
      </Outcome>
    </FloatingPanel>
  );
}

function ListsPanel() {
  const routes = useRoutes();
  const docId = useMainStore((st) => st.docId);
  const selectedId = useRoutingStore((st) => st.routeId);
  const offered = routes.filter((r) => !r.suppressed);
  const [routeId, setRouteId] = useState<string | null>(() =>
    offered.some((r) => r.id === selectedId) ? selectedId : null,
  );
  const [kind, setKind] = useState<ListKind>("cut_list");
  const [busy, setBusy] = useState(false);
  const route = offered.find((r) => r.id === routeId) ?? null;
  const run = (k: ListKind | "pcf", format: "csv" | "xlsx" | "pcf") => {
    if (!docId || busy) return;
    setBusy(true);
    void downloadList(docId, route, k, format).finally(() => setBusy(false));
  };
  return (
    <FloatingPanel
      title={OUTPUT_TEXTS.lists}
      layoutKey={LAYOUT_KEYS.lists}
      placement="bottom-left"
      onClose={() => routingState().set({ listsOpen: false })}
      testId="routing-lists"
      className="w-[340px]"
    >
      <div className="flex flex-col gap-2">
        <Labelled label={OUTPUT_TEXTS.routes}>
          <Choice
            label={OUTPUT_TEXTS.routes}
            value={route?.id ?? ""}
            options={[["", OUTPUT_TEXTS.allRoutes] as const, ...offered.map((r) => [r.id, r.name] as const)]}
            onChange={(id) => setRouteId(id || null)}
          />
        </Labelled>
        <Labelled label={OUTPUT_TEXTS.list}>
          <Choice label={OUTPUT_TEXTS.list} value={kind} options={LIST_KINDS} onChange={setKind} />
        </Labelled>
        <div className="flex flex-wrap justify-end gap-2">
          <Button size="sm" intent="outline" isDisabled={busy} onPress={() => run(kind, "csv")}>
            {OUTPUT_TEXTS.csv}
          </Button>
          <Button size="sm" intent="outline" isDisabled={busy} onPress={() => run(kind, "xlsx")}>
            {OUTPUT_TEXTS.xlsx}
          </Button>
          {route?.kind === "pipe" ? (
            <Button size="sm" intent="outline" isDisabled={busy} onPress={() => run("pcf", "pcf")}>
              {OUTPUT_TEXTS.pcf}
            </Button>
          ) : null}
        </div>
      </div>
    </FloatingPanel>
  );
}

/** The route a drawing panel shows: the chosen one, else the selected one when it qualifies, else the first. */
function useShownRoute(routes: Route[], chosen: string | null): Route | null {
  const selected = useRoutingStore((st) => st.routeId);
  return routes.find((r) => r.id === chosen) ?? routes.find((r) => r.id === selected) ?? routes[0] ?? null;
}

function RouteChoice({
  label,
  routes,
  route,
  onChange,
}: {
  label: string;
  routes: Route[];
  route: Route;
  onChange: (id: string) => void;
}) {
  if (routes.length < 2) return null;
  return (
    <Labelled label={label}>
      <Choice
        label={label}
        value={route.id}
        options={routes.map((r) => [r.id, r.name] as const)}
        onChange={onChange}
      />
    </Labelled>
  );
}

function IsoDrawing({ answer }: { answer: IsoAnswer }) {
  const layout = useMemo(() => layoutIsometric(answer), [answer]);
  const v = layout.viewBox;
  return (
    <div className="flex flex-col gap-2">
      <svg
        data-testid="route-iso"
        className="route-iso h-72 w-full rounded-control bg-raised text-fg"
        role="img"
        aria-label={OUTPUT_TEXTS.iso}
        viewBox={[v.x, v.y, v.width, v.height].join(" ")}
      >
        {layout.legs.map((leg, i) => (
          <polyline
            key={i}
            className="iso-leg"
            points={leg.map((p) => p.join(",")).join(" ")}
            fill="none"
            stroke="currentColor"
            strokeWidth={1.5}
          />
        ))}
        {layout.lengths.map((l, i) => (
          <text
            key={i}
            className="iso-length"
            x={l.x}
            y={l.y}
            textAnchor="middle"
            fontSize={11}
            fill="currentColor"
          >
            {l.text}
          </text>
        ))}
        {layout.balloons.map((b, i) => (
          <g key={i} className="iso-balloon">
            <title>{b.designation}</title>
            <line
              x1={b.leader[0][0]}
              y1={b.leader[0][1]}
              x2={b.leader[1][0]}
              y2={b.leader[1][1]}
              stroke="currentColor"
              strokeWidth={0.75}
            />
            <circle className="iso-balloon-dot" cx={b.dot[0]} cy={b.dot[1]} r={1.8} fill="currentColor" />
            <circle
              cx={b.centre[0]}
              cy={b.centre[1]}
              r={9}
              fill="var(--color-surface)"
              stroke="currentColor"
            />
            <text
              className="iso-balloon-label"
              x={b.centre[0]}
              y={b.centre[1] + BASELINE_DROP}
              textAnchor="middle"
              fontSize={10}
              fill="currentColor"
            >
              {b.position}
            </text>
          </g>
        ))}
      </svg>
      <Table
        label={OUTPUT_TEXTS.items}
        columns={["Pos", "Qty", "Designation"]}
        rows={layout.parts.map((p) => [String(p.position), String(p.quantity), p.designation])}
      />
    </div>
  );
}

const ISO_KINDS = new Set(["pipe", "tube", "busbar", "duct"]);

function IsometricPanel() {
  const routes = useRoutes().filter((r) => ISO_KINDS.has(r.kind) && !r.suppressed);
  const [chosen, setChosen] = useState<string | null>(null);
  const [spool, setSpool] = useState("");
  const route = useShownRoute(routes, chosen);
  const params = route
    ? { route_id: route.id, ...(spool && route.spools.some((sp) => sp.id === spool) ? { spool } : {}) }
    : null;
  const outcome = useRoutingReport(rpc.routing.isometric, params, readIsometric);
  return (
    <FloatingPanel
      title={route ? OUTPUT_TEXTS.isoTitle(route.name) : OUTPUT_TEXTS.iso}
      label={OUTPUT_TEXTS.iso}
      layoutKey={LAYOUT_KEYS.iso}
      placement="top-left"
      onClose={() => routingState().set({ isoOpen: false })}
      testId="routing-iso"
      className="w-[480px]"
    >
      {!route ? (
        <p className="zorvi-body-s text-fg-muted">{OUTPUT_TEXTS.noIsoRoute}</p>
      ) : (
        <div className="flex flex-col gap-2">
          <div className="flex flex-wrap gap-2">
            <RouteChoice label="Route" routes={routes} route={route} onChange={setChosen} />
            {route.spools.length > 0 ? (
              <Labelled label={OUTPUT_TEXTS.spool}>
                <Choice
                  label={OUTPUT_TEXTS.spool}
                  value={spool}
                  options={[
                    ["", OUTPUT_TEXTS.wholeRoute] as const,
                    ...route.spools.map((sp) => [sp.id, sp.name] as const),
                  ]}
                  onChange={setSpool}
                />
              </Labelled>
            ) : null}
          </div>
          <Outcome outcome={outcome} busy={OUTPUT_TEXTS.drawing}>
            {(answer) =>
              answer.legs.length === 0 ? (
                <p className="zorvi-body-s text-fg-muted">{OUTPUT_TEXTS.nothing}</p>
              ) : (
                <IsoDrawing answer={answer} />
              )
            }
          </Outcome>
        </div>
      )}
    </FloatingPanel>
  );
}

function Nailboard({ flat }: { flat: FlatAnswer }) {
  const layout = useMemo(() => layoutNailboard(flat), [flat]);
  const v = layout.viewBox;
  return (
    <svg
      data-testid="nailboard"
      className="nailboard h-72 w-full rounded-control bg-raised text-fg"
      role="img"
      aria-label={OUTPUT_TEXTS.nailboard}
      viewBox={[v.x, v.y, v.width, v.height].join(" ")}
    >
      {layout.segments.map((seg) => (
        <g key={seg.id}>
          <polyline
            className={"nb-segment" + (seg.trunk ? " trunk" : "")}
            points={seg.points.map((p) => p.join(",")).join(" ")}
            fill="none"
            stroke="currentColor"
            strokeWidth={seg.trunk ? 4 : 2}
          >
            <title>{seg.title}</title>
          </polyline>
          {seg.label ? (
            <text
              className="nb-length"
              x={seg.label.x}
              y={seg.label.y + BASELINE_DROP}
              transform={"rotate(" + seg.label.angle + " " + seg.label.x + " " + seg.label.y + ")"}
              textAnchor="middle"
              fontSize={11}
              fill="currentColor"
            >
              {seg.label.text}
            </text>
          ) : null}
        </g>
      ))}
      {layout.breakouts.map((p, i) => (
        <circle
          key={"b" + i}
          className="nb-breakout"
          cx={p[0]}
          cy={p[1]}
          r={4}
          fill="var(--color-surface)"
          stroke="currentColor"
        />
      ))}
      {layout.clips.map((p, i) => (
        <rect
          key={"c" + i}
          className="nb-clip"
          x={p[0] - 3}
          y={p[1] - 3}
          width={6}
          height={6}
          fill="currentColor"
        />
      ))}
      {layout.connectors.map((c) => (
        <g key={c.node}>
          <rect
            className="nb-connector"
            x={c.at[0] - 8}
            y={c.at[1] - 8}
            width={16}
            height={16}
            fill="var(--color-surface)"
            stroke="currentColor"
          />
          <text
            className="nb-label"
            x={c.label.x}
            y={c.label.y + BASELINE_DROP}
            textAnchor="middle"
            fontSize={11}
            fill="currentColor"
          >
            {c.label.text}
          </text>
        </g>
      ))}
    </svg>
  );
}

const HARNESS_KINDS = new Set(["harness", "cable"]);

function NailboardPanel() {
  const routes = useRoutes().filter((r) => HARNESS_KINDS.has(r.kind) && !r.suppressed);
  const [chosen, setChosen] = useState<string | null>(null);
  const route = useShownRoute(routes, chosen);
  const outcome = useRoutingReport(rpc.routing.flatten, route ? { route_id: route.id } : null, readFlatten);
  return (
    <FloatingPanel
      title={route ? OUTPUT_TEXTS.flattenTitle(route.name) : OUTPUT_TEXTS.flatten}
      label={OUTPUT_TEXTS.flatten}
      layoutKey={LAYOUT_KEYS.nailboard}
      placement="top-left"
      onClose={() => routingState().set({ nailboardOpen: false })}
      testId="routing-nailboard"
      className="w-[520px]"
    >
      {!route ? (
        <p className="zorvi-body-s text-fg-muted">{OUTPUT_TEXTS.noHarness}</p>
      ) : (
        <div className="flex flex-col gap-2">
          <RouteChoice label={OUTPUT_TEXTS.harness} routes={routes} route={route} onChange={setChosen} />
          <Outcome outcome={outcome} busy={OUTPUT_TEXTS.flattening}>
            {(flat) => (
              <>
                <Nailboard flat={flat} />
                <Table
                  label={OUTPUT_TEXTS.segments}
                  columns={["Segment", "Length", "Ø (mm)", "Wires", "Sleeving"]}
                  rows={flat.segments.map((seg) => [
                    seg.id,
                    mm(seg.length),
                    plain(seg.diameter, 2),
                    String(seg.wires.length),
                    seg.sleeving || "-",
                  ])}
                />
                <Table
                  label={OUTPUT_TEXTS.pins}
                  columns={["Connector", "Pin", "Wires"]}
                  rows={flat.connectors.flatMap((c) =>
                    c.pins.map((p) => [c.label || c.node, p.pin, p.wires.join(", ")]),
                  )}
                />
                {flat.warnings.map((w, i) => (
                  <NoteBanner key={i} intent="warning">
                    {w}
                  </NoteBanner>
                ))}
              </>
            )}
          </Outcome>
        </div>
      )}
    </FloatingPanel>
  );
}

export function OutputPanels() {
  const routes = useRoutes();
  const { routeId, checksOpen, listsOpen, isoOpen, nailboardOpen } = useRoutingStore();
  const selected = routes.find((r) => r.id === routeId);
  return (
    <>
      {selected ? <RouteStatusPanel route={selected} /> : null}
      {checksOpen ? <ChecksPanel /> : null}
      {listsOpen ? <ListsPanel /> : null}
      {isoOpen ? <IsometricPanel /> : null}
      {nailboardOpen ? <NailboardPanel /> : null}
    </>
  );
}
