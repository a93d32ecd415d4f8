// The File menu's commands, with their actions: new, open, save, import and
// export go through the exchange (the desktop's dialogs and files, or the
// backend in a plain page). Every one waits while a file operation runs.
import { fileIdle, hasDocument, mainState } from "../session";
import type { Command } from "../registry/commandTypes";
import { openAbout } from "../settings/about";
import { hintWithKeys } from "../registry/keyboard";
import {
  convertMeshFile,
  exportAs,
  exportStepAp242,
  exportView,
  importDxf,
  importIges,
  importMesh,
  importStep,
  newDocument,
  openFile,
  save,
  saveAs,
} from "./exchange";

const file = (id: string, label: string, run: () => unknown, extra: Partial<Command> = {}): Command => ({
  id,
  label,
  enabled: fileIdle,
  run,
  ...extra,
});

export const EXPORTS: [string, string, () => unknown][] = [
  ["export.step", "Export STEP", () => exportAs("step")],
  ["export.step242", "Export STEP AP242 with PMI", exportStepAp242],
  ["export.iges", "Export IGES", () => exportAs("iges")],
  ["export.stl", "Export STL", () => exportAs("stl")],
  ["export.3mf", "Export 3MF", () => exportAs("3mf")],
  ["export.obj", "Export OBJ", () => exportAs("obj")],
  ["export.glb", "Export GLB", () => exportAs("glb")],
  ["export.sketchDxf", "Export Sketch as DXF", () => exportAs("dxf")],
  ["export.sketchSvg", "Export Sketch as SVG", () => exportAs("svg")],
  ["export.png", "Export View as PNG", () => exportView("png")],
  ["export.pdf", "Export View as PDF", () => exportView("pdf")],
  ["export.python", "Export Python Script", () => exportAs("py")],
];

/** Import commands: id, label, icon, action. */
export const IMPORTS: [string, string, string, () => unknown][] = [
  ["import.step", "Import STEP…", "import_step", importStep],
  ["import.iges", "Import IGES…", "import_iges", importIges],
  ["import.mesh", "Import Mesh as Reference…", "import_mesh", importMesh],
  ["import.dxf", "Import DXF into Sketch…", "sketch", importDxf],
];

/** The ribbon's Mesh to B-rep: a mesh file becomes the input of a new feature's dialog (no File menu entry). */
export const MESH_TO_BREP = "import.meshToBrep";

const SAVE_KEYS = [{ chord: "Mod+S", tier: "file" }] as const;

export const FILE_COMMANDS: Command[] = [
  file("file.new", "New", newDocument),
  file("file.open", "Open…", openFile, { icon: "folder", keys: [{ chord: "Mod+O", tier: "file" }] }),
  {
    id: "file.save",
    label: "Save",
    icon: "save",
    hint: hintWithKeys("Save", SAVE_KEYS),
    keys: SAVE_KEYS,
    enabled: () => fileIdle() && hasDocument(),
    run: save,
  },
  file("file.saveAs", "Save As…", saveAs, { keys: [{ chord: "Mod+Shift+S", tier: "file" }] }),
  {
    id: "file.rename",
    label: "Rename…",
    enabled: () => fileIdle() && hasDocument(),
    run: () => mainState().startRenamingDoc(),
  },
  ...IMPORTS.map(([id, label, icon, run]) => file(id, label, run, { icon })),
  file(MESH_TO_BREP, "Mesh to B-rep…", convertMeshFile, { icon: "mesh_to_brep" }),
  ...EXPORTS.map(([id, label, run]) => file(id, label, run)),
  file("help.about", "About Talvo…", () => openAbout()),
];
