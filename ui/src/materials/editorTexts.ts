/** The material editor's own texts, shared by its tabs. */
export const EDITOR_TEXTS = {
  newTitle: "New material",
  editTitle: (name: string) => "Edit " + name,
  undo: "Undo edit",
  redo: "Redo edit",
  cancel: "Cancel",
  create: "Create",
  save: "Save",
  whenSaving: "When saving",
  updateAll: (users: string) => "Update all users (" + users + ")",
  fork: (id: string) => "Fork: save as " + id + ", the users keep the current values",
  documentCopy: "Saved as this document's copy (the library record stays as it is).",
  axesNote:
    "Axis 1 is the fibre / grain / rolling direction; axis 2 is across it (wood: 1 = L, 2 = R, 3 = T). The FEA study gives each body its material axes (orientation).",
  strengthNote:
    "Strengths along the material axes (wood: the characteristic values, EN 338 f_t,0,k = Xt, f_c,0,k = Xc, f_t,90,k = Yt, f_v,k = S12).",
  sourcesHelp:
    "Where the values come from (docs/materials.md): USER typed in, SPEC a manufacturer datasheet, REF published reference values, EST an estimate, STD the standard itself. Each value names its source.",
  tableHelp:
    "One “°C, value” per line (paste CSV or spreadsheet cells); empty: the constant value. FEA interpolates linearly and holds the end values beyond.",
  curveHelp:
    "One “strain, stress (MPa)” per line from 0, 0 (paste CSV or spreadsheet cells), or make it bilinear. Engineering values become true ones up to the tensile strength. FEA plasticity uses it; empty: linear elastic.",
} as const;
