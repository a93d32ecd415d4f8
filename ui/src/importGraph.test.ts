// The page's import graph has no cycle: none between the folders of src/ (the lint's
// layers keep each import pointing down; this catches a pair of declared neighbours
// that came to use each other), and none between modules at run time.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const SRC = dirname(fileURLToPath(import.meta.url));
const IMPORT =
  /(?:^|[\s;])(?:import|export)\s+(type\s+)?(?:([^'";]*?)\s*from\s*)?["'](\.{1,2}\/[^"']+)["']|import\(\s*["'](\.{1,2}\/[^"']+)["']\s*\)/g;
const ALL_TYPES = /^\{\s*(?:type\s+\w+(?:\s+as\s+\w+)?\s*,?\s*)+\}$/;

interface Edge {
  from: string;
  to: string;
  typeOnly: boolean;
  /** An import() call: its module is evaluated after the importer has run. */
  dynamic: boolean;
}

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts") ? [path] : [];
  });
}

function resolveModule(from: string, spec: string): string | null {
  const base = resolve(dirname(from), spec);
  for (const suffix of ["", ".ts", ".tsx", "/index.ts", "/index.tsx"]) {
    const path = base + suffix;
    if (existsSync(path) && statSync(path).isFile()) return path;
  }
  return null;
}

function importEdges(): Edge[] {
  return sources(SRC).flatMap((from) =>
    [...readFileSync(from, "utf8").matchAll(IMPORT)].flatMap((m): Edge[] => {
      const to = resolveModule(from, m[3] ?? m[4]);
      if (to === null) return [];
      const typeOnly = m[1] !== undefined || (m[2] !== undefined && ALL_TYPES.test(m[2].trim()));
      return [{ from: relative(SRC, from), to: relative(SRC, to), typeOnly, dynamic: m[4] !== undefined }];
    }),
  );
}

/** A cycle as its nodes, first repeated at the end, or null. */
function findCycle(graph: Map<string, Set<string>>): string[] | null {
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (node: string): string[] | null => {
    state.set(node, "open");
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      if (state.get(next) === "open") return [...path.slice(path.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    path.pop();
    state.set(node, "done");
    return null;
  };
  for (const node of [...graph.keys()].sort()) {
    if (state.has(node)) continue;
    const found = visit(node);
    if (found) return found;
  }
  return null;
}

function graphOf(edges: readonly Edge[], node: (file: string) => string): Map<string, Set<string>> {
  const graph = new Map<string, Set<string>>();
  for (const { from, to } of edges) {
    const [a, b] = [node(from), node(to)];
    if (a === b) continue;
    if (!graph.has(a)) graph.set(a, new Set());
    graph.get(a)!.add(b);
  }
  return graph;
}

/** The modules the page's entry imports statically at run time, main.tsx included. */
function entryModules(edges: readonly Edge[]): Set<string> {
  const reached = new Set(["main.tsx"]);
  const queue = ["main.tsx"];
  while (queue.length > 0) {
    const at = queue.shift()!;
    for (const e of edges)
      if (e.from === at && !e.typeOnly && !e.dynamic && !reached.has(e.to)) {
        reached.add(e.to);
        queue.push(e.to);
      }
  }
  return reached;
}

const folderOf = (file: string) => (file.includes(sep) ? file.slice(0, file.indexOf(sep)) : ".");

describe("the import graph", () => {
  const edges = importEdges();

  it("finds the page's imports", () => {
    expect(edges.some((e) => e.from === join("app", "App.tsx") && e.to === join("frame", "Frame.tsx"))).toBe(
      true,
    );
  });

  it("has no cycle between the folders of src/", () => {
    const cycle = findCycle(graphOf(edges, folderOf));
    const example = (a: string, b: string) =>
      edges.find((e) => folderOf(e.from) === a && folderOf(e.to) === b)!;
    const steps = cycle?.slice(1).map((b, i) => {
      const { from, to } = example(cycle[i], b);
      return `${from} -> ${to}`;
    });
    expect(steps ?? null).toBeNull();
  });

  // Drawing (three.js), charts, Markdown and PDF pages load with the parts that show them.
  it("keeps the large drawing, chart and document packages out of the entry", () => {
    const entry = entryModules(edges);
    expect(entry.has(join("frame", "Frame.tsx"))).toBe(true);
    const heavy = /^\s*import\s+(?!type\b)[^;]*?from\s*["'](three|recharts|pdfjs-dist)(\/[^"']*)?["']/m;
    expect([...entry].filter((file) => heavy.test(readFileSync(join(SRC, file), "utf8")))).toEqual([]);
    // The page's own Markdown parser, with its table of every HTML entity.
    expect([...entry].filter((file) => file.startsWith(join("markdown") + sep))).toEqual([]);
  });

  // The widgets no first screen shows (and what menus and tooltips open) load after the frame.
  it("keeps the widgets' chunk out of the entry", () => {
    const entry = entryModules(edges);
    expect(entry.has(join("ui", "Menu.tsx"))).toBe(true);
    expect([...entry].filter((file) => file.startsWith(join("ui", "widgets") + sep))).toEqual([]);
  });

  // Workspaces' and panels' working parts load on first use: their records and stores stay.
  it("keeps the parts loaded on first use out of the entry", () => {
    const entry = entryModules(edges);
    const later = [
      "assistant/sessions.ts",
      "assistant/branchView.ts",
      "assistant/follow.ts",
      "assistant/composer.ts",
      "assistant/composerRules.ts",
      "assistant/docActivation.ts",
      "versions/versionsService.ts",
      "versions/versionRules.ts",
      "fea/feaApi.ts",
      "fea/jobs.ts",
      "fea/jobFeed.ts",
      "fea/jobCalls.ts",
      "fea/resultFile.ts",
      "fea/topology/topologyApi.ts",
      "assembly/assemblySession.ts",
      "assembly/componentActions.ts",
      "assembly/jointDialogModel.ts",
      "assembly/RecordFolders.tsx",
      "dialog/FeatureDialog.tsx",
      "forms/SchemaField.tsx",
      "forms/defaults.ts",
      "files/FileChooser.tsx",
      "settings/SettingsDialog.tsx",
    ].map((file) => join(...file.split("/")));
    expect(later.filter((file) => entry.has(file))).toEqual([]);
  });

  // The sketcher (session, tools, overlay) and the 3D sketch editor load on first use or after
  // start-up: the entry holds only the palette's records, the stores, and the seams to them.
  it("keeps the sketcher's code out of the entry", () => {
    const entry = entryModules(edges);
    expect(entry.has(join("sketch", "sketchCommands.ts"))).toBe(true);
    const allowed = [
      "install.tsx",
      "sketcher.ts",
      "sketch3dParts.ts",
      "sketch3dInputs.ts",
      "sketchCommands.ts",
      "palette.ts",
      "store.ts",
      "sketchModes.ts",
      "selectionReport.ts",
      "overlayModel.ts",
      "sketchRecord.ts",
      "vary.ts",
    ].map((file) => join("sketch", file));
    expect([...entry].filter((file) => file.startsWith("sketch" + sep) && !allowed.includes(file))).toEqual(
      [],
    );
  });

  // The library's tabs (and the About dialog that draws them) load after the frame: the header's
  // workspace tabs are a plain tab row.
  it("keeps the library's tabs out of the entry", () => {
    const entry = entryModules(edges);
    expect(entry.has(join("frame", "Workspaces.tsx"))).toBe(true);
    expect([join("ui", "Tabs.tsx"), join("settings", "AboutDialog.tsx")].filter((f) => entry.has(f))).toEqual(
      [],
    );
  });

  // The embedded schema's definitions load with the schema; the type and op records stay.
  it("keeps the schema's definitions out of the entry", () => {
    const entry = entryModules(edges);
    expect(entry.has(join("schema", "defs", "features.ts"))).toBe(true);
    const later = [
      "opsSchema.ts",
      "defs/featureInputs.ts",
      "defs/opPayloads.ts",
      "defs/contract.ts",
      "defs/document.ts",
      "defs/fea.ts",
    ].map((file) => join("schema", ...file.split("/")));
    expect(later.filter((file) => entry.has(file))).toEqual([]);
  });

  // A module loaded with import() is evaluated after its importer has run, so a cycle through one
  // leaves no binding read before it is set: a chunk loaded on first use may import its loader.
  it("has no cycle between modules at run time", () => {
    expect(
      findCycle(
        graphOf(
          edges.filter((e) => !e.typeOnly && !e.dynamic),
          (file) => file,
        ),
      ),
    ).toBeNull();
  });
});
