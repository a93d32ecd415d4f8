// The File menu's commands. Opening, importing and exporting belong to the
// files part of the page, which provides their actions; until it does they
// stay disabled. Every one waits while a file operation runs.
import { provided, implementation } from "../registry/commands";
import { currentSession, fileIdle, hasDocument, mainState } from "../session/commandContext";
import type { Command } from "../registry/commandTypes";

const file = (id: string, label: string, extra: Partial<Command> = {}): Command =>
  provided({ id, label, ...extra }, fileIdle);

export const EXPORTS: [string, string][] = [
  ["export.step", "Export STEP"],
  ["export.step242", "Export STEP AP242 with PMI"],
  ["export.iges", "Export IGES"],
  ["export.stl", "Export STL"],
  ["export.3mf", "Export 3MF"],
  ["export.obj", "Export OBJ"],
  ["export.glb", "Export GLB"],
  ["export.sketchDxf", "Export Sketch as DXF"],
  ["export.sketchSvg", "Export Sketch as SVG"],
  ["export.png", "Export View as PNG"],
  ["export.pdf", "Export View as PDF"],
  ["export.python", "Export Python Script"],
];

export const IMPORTS: [string, string, string][] = [
  ["import.step", "Import STEP…", "import_step"],
  ["import.iges", "Import IGES…", "import_iges"],
  ["import.mesh", "Import Mesh as Reference…", "import_mesh"],
  ["import.dxf", "Import DXF into Sketch…", "sketch"],
];

export const FILE_COMMANDS: Command[] = [
  file("file.new", "New"),
  file("file.open", "Open…", { icon: "folder", keys: [{ chord: "Mod+O", tier: "file" }] }),
  {
    // Saving through the backend works in every page; the files part
    // replaces it with the desktop's export-and-write road.
    id: "file.save",
    label: "Save",
    icon: "save",
    hint: "Save (Ctrl+S)",
    keys: [{ chord: "Mod+S", tier: "file" }],
    enabled: () => fileIdle() && hasDocument(),
    run: () => (implementation("file.save") ?? (() => currentSession()?.save()))(),
  },
  file("file.saveAs", "Save As…", { keys: [{ chord: "Mod+Shift+S", tier: "file" }] }),
  {
    id: "file.rename",
    label: "Rename…",
    enabled: () => fileIdle() && hasDocument(),
    run: () => mainState().set({ renamingDoc: true }),
  },
  ...IMPORTS.map(([id, label, icon]) => file(id, label, { icon })),
  ...EXPORTS.map(([id, label]) => file(id, label)),
  file("help.about", "About Talvo…"),
];
