/** The material browser's own texts, shared by its columns. */
export const BROWSER_TEXTS = {
  title: "Materials",
  appearance: "Appearance by material",
  browse: "Browse",
  compare: (n: number) => "Compare (" + n + ")",
  close: "Close materials",
  pick: "Pick a material to see its values, sources and curves.",
  loading: "loading…",
  count: (n: number, study: boolean) => n + " material(s)" + (study ? " with E and ν (FEA)" : ""),
  searchLabel: "Search materials",
  searchPlaceholder: "Name, designation, alias: S355, 1.4301, 6061, nylon…",
  importHint:
    "a Talvo material pack, CSV / Excel, Ansys Engineering Data, Abaqus / CalculiX cards or a FreeCAD card",
  problems: (problems: [string, string][]) =>
    "Unreadable files in your library: " + problems.map(([file, p]) => file + " (" + p + ")").join("; "),
  footer: (label: string) =>
    "Assigning to " + label + ": double-click a material, or pick one and press Assign.",
  newName: "New material",
  addFilter: "Add property filter",
  addFilterPlaceholder: "Filter by property…",
} as const;
