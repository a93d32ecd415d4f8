// The Inspect workspace's thirteen tools: their ids, titles and hints, shown as
// the ribbon's toggles and as the titles of their panels.

export const INSPECT_TOOLS = [
  {
    id: "measure",
    title: "Measure",
    hint: "Distance, angle, radius, length, area, volume of picked elements",
  },
  {
    id: "distance",
    title: "Minimum Distance",
    hint: "Smallest distance between two sets of bodies, faces, edges or vertices",
  },
  {
    id: "mass",
    title: "Mass Properties",
    hint: "Mass, centre of mass and inertia with a material per body, totals per component",
  },
  { id: "interference", title: "Interference", hint: "Bodies that overlap, with the common volume" },
  { id: "section", title: "Section Analysis", hint: "Section plane through the model with the cut area" },
  {
    id: "draft",
    title: "Draft Analysis",
    hint: "Colour faces by their draft angle against a pull direction (moulding)",
  },
  { id: "zebra", title: "Zebra", hint: "Reflection stripes to judge surface continuity" },
  {
    id: "curvature",
    title: "Curvature Comb",
    hint: "Curvature of edges as a comb (teeth length = curvature)",
  },
  {
    id: "wall",
    title: "Wall Thickness",
    hint: "Colour map of the wall thickness; walls thinner / thicker than the plastic rule's limits",
  },
  {
    id: "undercut",
    title: "Undercut",
    hint: "Mouldability along a pull direction: undercuts and faces without enough draft, with fixes",
  },
  {
    id: "overhang",
    title: "Overhang",
    hint: "3D printing: faces that overhang more than the limit and need support, best build direction",
  },
  {
    id: "clearance",
    title: "Clearance",
    hint: "Bodies closer than the minimum clearance or interfering, with the faces at the closest points",
  },
  {
    id: "mesh",
    title: "Mesh Tools",
    hint: "Mesh references: statistics, repair, reduce, remesh, section, convert to B-rep",
  },
] as const;

export type InspectToolId = (typeof INSPECT_TOOLS)[number]["id"];

/** The manufacturability checks, which share one panel. */
export const CHECK_TOOLS = ["wall", "overhang", "undercut", "clearance"] as const;
export type CheckToolId = (typeof CHECK_TOOLS)[number];

export const isCheckTool = (id: string | null): id is CheckToolId =>
  (CHECK_TOOLS as readonly string[]).includes(id ?? "");

export function toolTitle(id: InspectToolId): string {
  return INSPECT_TOOLS.find((t) => t.id === id)?.title ?? id;
}

/** Where every open tool's panel remembers its place. */
export const PANEL_LAYOUT_KEY = "inspect";

/** The spinner's text while a tool waits for its answer. */
export const LOADING = {
  measuring: "Measuring",
  computing: "Computing",
  checking: "Checking",
  cutting: "Cutting",
  analysing: "Analysing",
  sampling: "Sampling",
} as const;

/** Every inspect and mesh-tool request waits this long for its answer. */
export const INSPECT_TIMEOUT_MS = 120_000;
export const NO_SESSION = "no session";
