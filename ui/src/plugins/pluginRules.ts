// Plug-ins as the panel shows them: the records of `plugin.list`, the card's
// lines, and the feature a plug-in inserts. A plug-in's source is only ever
// sent to the backend, never run here.

import { asList, asRecord } from "../base/json";

export const PLUGIN_TEXTS = {
  label: "Plugins",
  close: "Close plugins",
  card: (name: string) => "Plugin " + name,
  fileLine: (filename: string, sha256: string, by: string) =>
    filename + " · " + sha256.slice(0, 12) + " · installed by " + by,
  placement: "placement",
  operation: "operation",
  uninstall: "Uninstall",
  insert: "Insert",
  none: "No plugins installed.",
  install: "Install plugin",
  warning:
    "A plugin is Python code that runs on this server (in a sandbox process with limits, but with your rights). Install only code you trust.",
  fileName: "Plugin file name",
  source: "Plugin source",
  sourcePlaceholder: 'PLUGIN = {"name": "my_part", "params": []}\ndef build(ctx): ...',
  installButton: "Install",
  installed: (name: string) => "Installed plugin " + name,
  noWrite: "Installing and removing plugins needs write permission.",
} as const;

export const DEFAULT_FILE_NAME = "plugin.py";
export const INSTALL_TIMEOUT_MS = 120_000;
export const PLANES = ["XY", "XZ", "YZ"] as const;
export const OPERATIONS = ["new", "join", "cut", "intersect"] as const;

export interface PluginParam {
  name: string;
  kind: string;
  default: unknown;
  description: string;
}

export interface Plugin {
  name: string;
  version: string;
  filename: string;
  sha256: string;
  installed_by: string;
  description: string;
  params: PluginParam[];
  inputs: Record<string, unknown>;
}

const text = (v: unknown) => (typeof v === "string" ? v : v === undefined || v === null ? "" : String(v));

export function readPlugins(answer: unknown): Plugin[] {
  return asList(asRecord(answer).plugins).map((raw) => {
    const p = asRecord(raw);
    return {
      name: text(p.name),
      version: text(p.version),
      filename: text(p.filename),
      sha256: text(p.sha256),
      installed_by: text(p.installed_by),
      description: text(p.description),
      params: asList(p.params).map((q) => {
        const r = asRecord(q);
        return {
          name: text(r.name),
          kind: text(r.kind),
          default: r.default,
          description: text(r.description),
        };
      }),
      inputs: asRecord(p.inputs),
    };
  });
}

/** The initial text of a parameter's field: its default. */
export function defaultText(param: PluginParam): string {
  return param.default === undefined || param.default === null ? "" : String(param.default);
}

/** A typed value, as a number where the default is one and the text reads as one; blank keeps the default. */
function paramValue(param: PluginParam, typed: string | undefined): unknown {
  if (typed === undefined || typed.trim() === "") return param.default ?? null;
  if (typeof param.default === "number") {
    const n = Number(typed);
    if (typed.trim() !== "" && Number.isFinite(n)) return n;
  }
  return typed;
}

/** The op that inserts a plug-in's feature with the typed parameters on a standard plane. */
export function pluginInsertOp(
  plugin: Plugin,
  typed: Record<string, string>,
  plane: string,
  operation: string,
): { op: "feature.create"; inputs: Record<string, unknown> } {
  return {
    op: "feature.create",
    inputs: {
      ...plugin.inputs,
      params: plugin.params.map((p) => ({ name: p.name, [p.kind]: paramValue(p, typed[p.name]) })),
      placement: { kind: "standard", plane },
      operation,
    },
  };
}

/** Only a user may install and remove; agents and the system see the list alone. */
export const mayInstall = (actor: { kind?: string } | null, permission: string | null) =>
  actor?.kind === "user" && (permission === null || permission === "write" || permission === "admin");
