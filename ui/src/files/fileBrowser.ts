// The in-app file request (a component file chosen in the page's own file
// browser, with its revisions) and the small rules that browser shows files by.

import type { DialogFilter } from "../desktop/dialog";
import type { FileChoice } from "./fileRequests";
import { errorText } from "../base/errors";
import { asText, asNumber } from "../base/json";

export {
  pickComponentFile,
  useFileRequestStore,
  type FileChoice,
  type FileRequest,
  type PendingFileRequest,
} from "./fileRequests";

/** Every extension of the filters, lower-cased, with one leading ".", each once. */
export function filterExtensions(filters: readonly DialogFilter[]): string[] {
  const out: string[] = [];
  for (const filter of filters) {
    for (const extension of filter.extensions) {
      const dotted = "." + extension.replace(/^\.+/, "").toLowerCase();
      if (!out.includes(dotted)) out.push(dotted);
    }
  }
  return out;
}

export interface Root {
  path: string;
  label?: string;
}

export interface Crumb {
  label: string;
  path: string;
}

/** The crumbs of a path below the given root, or the longest known root that holds it. */
export function breadcrumbs(path: string, roots: readonly Root[], given?: Root | null): Crumb[] {
  const separator = path.includes("\\") && !path.includes("/") ? "\\" : "/";
  const holds = (root: Root) => path === root.path || path.startsWith(root.path + separator);
  const root =
    given ??
    roots
      .filter(holds)
      .reduce<Root | null>((best, r) => (!best || r.path.length > best.path.length ? r : best), null);
  if (!root) return [{ label: path, path }];
  const crumbs: Crumb[] = [{ label: root.label ?? root.path, path: root.path }];
  let at = root.path;
  const rest = path.slice(root.path.length).split(separator).filter(Boolean);
  for (const part of rest) {
    at = at.endsWith(separator) ? at + part : at + separator + part;
    crumbs.push({ label: part, path: at });
  }
  return crumbs;
}

const UNITS = ["KB", "MB", "GB", "TB"];

export function fileSizeText(bytes: number | null | undefined): string {
  if (bytes == null) return "";
  if (bytes < 1024) return bytes + " B";
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return (value < 10 ? value.toFixed(1) : String(Math.round(value))) + " " + UNITS[unit];
}

/** A whole-number field: blank is no value, digits are the number, anything else is invalid. */
export function parseWholeNumber(text: string): number | null | "invalid" {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  return /^\d+$/.test(trimmed) ? Number(trimmed) : "invalid";
}

/** The choice of a path with the "Pin to revision" text: blank is the latest, digits pin, anything else none. */
export function pinChoice(path: string, revisionText: string): FileChoice | null {
  const revision = parseWholeNumber(revisionText);
  if (revision === "invalid") return null;
  return revision === null ? { path } : { path, revision };
}

/** Moves a list selection by a step, clamped to the list; -1 in an empty list. */
export function stepIndex(length: number, index: number, step: number): number {
  if (length === 0) return -1;
  if (index < 0) return step > 0 ? 0 : length - 1;
  return Math.max(0, Math.min(length - 1, index + step));
}

// ---- the chooser ------------------------------------------------------------------

export const CHOOSER_TEXTS = {
  close: "Close file chooser",
  closeTip: "Close (Esc)",
  locations: "Locations",
  path: "Path",
  up: "Up",
  upTip: "Up (Backspace)",
  files: "Files",
  empty: "No folders or matching files",
  truncated: (count: number) => "Only the first " + count + " entries are shown",
  notAllowed: (message: string) => "Not allowed: " + message,
  pin: "Pin to revision",
  cancel: "Cancel",
  openFolder: "Open folder",
  choose: "Choose",
  insert: "Insert",
} as const;

export interface BrowseEntry {
  kind: "dir" | "file";
  name: string;
  path: string;
  size: number | null;
  mtime: number | null;
}

export interface Listing {
  path: string;
  root: Root | null;
  roots: Root[];
  parent: string | null;
  entries: BrowseEntry[];
  truncated: boolean;
}

function readRoot(raw: unknown): Root | null {
  if (typeof raw === "string") return raw === "" ? null : { path: raw };
  const r = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  const path = asText(r.path);
  if (path === "") return null;
  return typeof r.label === "string" ? { path, label: r.label } : { path };
}

/** A `doc.browse` answer: folders and the files whose extension the request asked for. */
export function readListing(raw: unknown, extensions: readonly string[]): Listing {
  const a = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  const roots = (Array.isArray(a.roots) ? a.roots : []).map(readRoot).filter((r): r is Root => r !== null);
  const root = readRoot(a.root);
  const matches = (name: string) => {
    const dot = name.lastIndexOf(".");
    return extensions.length === 0 || (dot > 0 && extensions.includes(name.slice(dot).toLowerCase()));
  };
  const entries = (Array.isArray(a.entries) ? a.entries : []).flatMap((raw): BrowseEntry[] => {
    const e = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
    const kind = e.kind === "dir" ? "dir" : e.kind === "file" ? "file" : null;
    const name = asText(e.name);
    const path = asText(e.path);
    if (!kind || name === "" || path === "" || (kind === "file" && !matches(name))) return [];
    return [{ kind, name, path, size: asNumber(e.size, null), mtime: asNumber(e.mtime, null) }];
  });
  return {
    path: asText(a.path),
    root: root ? (roots.find((r) => r.path === root.path) ?? root) : null,
    roots,
    parent: typeof a.parent === "string" && a.parent !== "" ? a.parent : null,
    entries,
    truncated: a.truncated === true,
  };
}

/** The filters as the chooser's title line shows them: "Talvo document (.talvo, .kelda); …". */
export function filtersText(filters: readonly DialogFilter[]): string {
  return filters
    .map((f) => f.name + " (" + f.extensions.map((e) => "." + e.replace(/^\.+/, "")).join(", ") + ")")
    .join("; ");
}

/** A listing failure as the chooser says it: outside the roots, or the error's own text. */
export function listingError(error: unknown): string {
  const message = errorText(error);
  const data = (error as { data?: unknown } | null)?.data;
  const reason = data && typeof data === "object" ? (data as Record<string, unknown>).reason : undefined;
  return reason === "path_not_allowed" ? CHOOSER_TEXTS.notAllowed(message) : message;
}

const DATE_TIME = new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" });

/** Seconds since the epoch as a medium date and a short time. */
export function modifiedText(seconds: number | null): string {
  return seconds === null ? "" : DATE_TIME.format(new Date(seconds * 1000));
}
