// What the backend reports about routes, as the panels show it: the status
// records and check issues read from loose JSON, lengths and counts as text,
// the rows of the route panel's tables and the names of downloaded lists.

import { asList, asNumber, asRecord, isRecord } from "../base/json";
import { safeFileName } from "../base/fileNames";
import { spaced, type Route } from "./routeModel";

export const ROUTING_TIMEOUT_MS = 120_000;

export type Json = Record<string, unknown>;

const num = (value: unknown): number | null => asNumber(value, null);
const str = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : "";

/** A length with its decimals and " mm"; "-" when it is not a finite number. */
export function mm(value: unknown, decimals = 1): string {
  const n = num(value);
  return n === null ? "-" : n.toFixed(decimals) + " mm";
}

/** A plain number with its decimals; "-" when missing. */
export function plain(value: unknown, decimals = 1): string {
  const n = num(value);
  return n === null ? "-" : n.toFixed(decimals);
}

export interface StatusRecord {
  route_id: string;
  ok: boolean;
  length: number | null;
  size: Json | null;
  segments: Record<string, { length?: number }>;
  items: Json[];
  runs: Json[];
  bundles: Record<string, Json>;
  wires: Json[];
  nodes: Record<string, Json>;
  issues: { kind: string; severity: string; message: string }[];
}

export function readStatusRecord(raw: unknown): StatusRecord | null {
  const r = asRecord(raw);
  if (typeof r.route_id !== "string") return null;
  return {
    route_id: r.route_id,
    ok: r.ok === true,
    length: num(r.length),
    size: isRecord(r.size) ? r.size : null,
    segments: asRecord(r.segments) as StatusRecord["segments"],
    items: asList(r.items).filter(isRecord),
    runs: asList(r.runs).filter(isRecord),
    bundles: asRecord(r.bundles) as Record<string, Json>,
    wires: asList(r.wires).filter(isRecord),
    nodes: asRecord(r.nodes) as Record<string, Json>,
    issues: asList(r.issues)
      .filter(isRecord)
      .map((i) => ({ kind: str(i.kind), severity: str(i.severity), message: str(i.message) })),
  };
}

/** The status records of a `routing.status` answer by route id. */
export function readStatuses(answer: unknown): Map<string, StatusRecord> {
  const out = new Map<string, StatusRecord>();
  for (const raw of asList(asRecord(answer).routes)) {
    const record = readStatusRecord(raw);
    if (record) out.set(record.route_id, record);
  }
  return out;
}

export function statusText(suppressed: boolean, status: StatusRecord | null | undefined): string {
  if (suppressed) return "suppressed";
  if (!status) return "-";
  const errors = status.issues.filter((i) => i.severity === "error").length;
  if (errors === 0) return "OK";
  return errors === 1 ? "1 error" : errors + " errors";
}

/** The size fact: a section profile, another profile, a diameter, else the route's size. */
export function sizeText(size: Json | null, routeSize: string): string {
  if (!size) return routeSize || "-";
  const key = str(size.key);
  const profile = isRecord(size.profile) ? size.profile : null;
  if (profile && profile.shape === "section")
    return (
      (str(profile.designation) || key) +
      " (" +
      str(profile.w) +
      " × " +
      str(profile.h) +
      ", " +
      str(profile.area) +
      " mm²)"
    );
  if (profile)
    return (
      key +
      " (" +
      str(profile.w) +
      " × " +
      str(profile.h) +
      (profile.wall != null ? ", wall " + str(profile.wall) : "") +
      ")"
    );
  if (num(size.od) !== null)
    return key + " (Ø" + str(size.od) + (size.wall != null ? " × " + str(size.wall) : "") + ")";
  return key || routeSize || "-";
}

/** The status length, else the sum of the segment lengths. */
export function routeLength(status: StatusRecord | null | undefined): number | null {
  if (!status) return null;
  if (status.length !== null) return status.length;
  const lengths = Object.values(status.segments).map((s) => num(s?.length));
  return lengths.some((l) => l !== null) ? lengths.reduce<number>((a, l) => a + (l ?? 0), 0) : null;
}

export function itemRow(item: Json): {
  item: string;
  tooltip: string;
  kind: string;
  node: string;
  length: string;
} {
  const angle = num(item.angle);
  return {
    item: str(item.name) || str(item.id),
    tooltip: str(item.designation),
    kind: spaced(str(item.kind)),
    node: str(item.node) || asList(item.segments).map(str).join(" "),
    length: num(item.length) !== null ? mm(item.length) : angle !== null ? angle.toFixed(1) + "°" : "-",
  };
}

export function ratingText(run: Json): string {
  const rating = asRecord(run.rating);
  if (num(rating.amps) === null) return "-";
  const current = num(run.current);
  return (
    plain(rating.amps, 0) +
    " A (" +
    str(rating.surface) +
    (current !== null ? ", load " + str(current) + " A" : "") +
    ")"
  );
}

export function bendPlane(bend: Json): string {
  const plane = bend.plane === "edge" ? "edgewise" : bend.plane === "flat" ? "flatwise" : str(bend.plane);
  return plane + (num(bend.offset) !== null ? " (offset " + str(bend.offset) + ")" : "");
}

export const endText = (end: unknown) => {
  const e = asRecord(end);
  return str(e.node) + ":" + (str(e.pin) || "-");
};

// ---- Route checks -----------------------------------------------------------------------------

export interface CheckIssue {
  route: string;
  kind: string;
  severity: string;
  message: string;
  value: number | null;
  limit: number | null;
  position: [number, number, number] | null;
  segments: string[];
  nodes: string[];
  items: string[];
}

export interface CheckRecord {
  ok: boolean;
  errors: number;
  warnings: number;
  issues: CheckIssue[];
}

const strings = (value: unknown) => asList(value).filter((v): v is string => typeof v === "string");

export function readCheck(raw: unknown): CheckRecord {
  const r = asRecord(raw);
  return {
    ok: r.ok === true,
    errors: num(r.errors) ?? 0,
    warnings: num(r.warnings) ?? 0,
    issues: asList(r.issues)
      .filter(isRecord)
      .map((i) => {
        const p = asList(i.position);
        return {
          route: str(i.route),
          kind: str(i.kind),
          severity: str(i.severity),
          message: str(i.message),
          value: num(i.value),
          limit: num(i.limit),
          position:
            p.length === 3 && p.every((n) => num(n) !== null) ? (p as [number, number, number]) : null,
          segments: strings(i.segments),
          nodes: strings(i.nodes),
          items: strings(i.items),
        };
      }),
  };
}

/** The summary badge: "OK" without warnings, else the counts. */
export function checkSummary(check: CheckRecord): { text: string; intent: "success" | "warning" | "danger" } {
  if (check.ok && check.warnings === 0) return { text: "OK", intent: "success" };
  return {
    text: check.errors + " errors, " + check.warnings + " warnings",
    intent: check.ok ? "warning" : "danger",
  };
}

export function issueExtra(issue: CheckIssue): string {
  return issue.value !== null && issue.limit !== null
    ? "value " + issue.value.toFixed(2) + ", limit " + issue.limit.toFixed(2)
    : "";
}

/** Issues grouped by route in order of first appearance, each section titled by the route's name or id. */
export function issueGroups(
  check: CheckRecord,
  routes: readonly Route[],
): { route: string; title: string; issues: { index: number; issue: CheckIssue }[] }[] {
  const groups = new Map<string, { index: number; issue: CheckIssue }[]>();
  check.issues.forEach((issue, index) =>
    groups.set(issue.route, [...(groups.get(issue.route) ?? []), { index, issue }]),
  );
  return [...groups].map(([route, issues]) => ({
    route,
    title: routes.find((r) => r.id === route)?.name ?? route,
    issues,
  }));
}

// ---- Lists ------------------------------------------------------------------------------------

export const LIST_KINDS = [
  ["cut_list", "Cut list"],
  ["bend_table", "Bend table"],
  ["xyz", "XYZ bend points"],
  ["hole_list", "Hole list"],
  ["wire_list", "Wire list"],
  ["bom", "Route BOM"],
] as const;
export type ListKind = (typeof LIST_KINDS)[number][0];

export const XLSX_MIME = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
export const LIST_FILTERS: Record<"csv" | "xlsx" | "pcf", { name: string; extensions: string[] }> = {
  csv: { name: "CSV", extensions: ["csv"] },
  xlsx: { name: "Excel", extensions: ["xlsx"] },
  pcf: { name: "PCF", extensions: ["pcf"] },
};

/** The downloaded file's name: document (or "routes"), route when one is chosen, the list; made safe for any disk. */
export function listFileName(
  docName: string | null | undefined,
  routeName: string | null,
  title: string,
  extension: string,
): string {
  const base = (docName || "routes") + " " + (routeName !== null ? routeName + " " : "") + title;
  return safeFileName(base) + "." + extension;
}

export function listRequest(docId: string, kind: ListKind, format: "csv" | "xlsx", routeId: string | null) {
  return { doc_id: docId, kind, format, ...(routeId !== null ? { route_id: routeId } : {}) };
}
