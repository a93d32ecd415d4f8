// The Routing workspace's own texts, used by its code and tests alike.

export const needRoute = (what: string) => "Select a route first (browser or viewport) to " + what;

export const ROUTING_TEXTS = {
  noSegment: "The route has no segment yet (Draw Path adds one)",
  wiresOnly: "Wires are for harness and cable routes",
  spoolsOnly: "Spools are for pipe routes",
  noCpoint: (kind: string) =>
    "No connection point takes a " +
    kind.toLowerCase() +
    " yet: Add C-point on a component first, or pick a route node.",
  drawTitle: (name: string) => "Draw Path: " + name,
  drawText: (node: string) =>
    "From node " +
    node +
    ": click a C-point (ends the path), a route node, a face or empty space. Escape ends.",
  splitTitle: (name: string) => "Split Segment: " + name,
  splitText: "Click a segment of the route to insert a node there. Escape ends.",
  finish: "Finish",
  loadingSpecs: "Loading specs…",
  fromList: "C-point from the list…",
  noConstraintSegments: "The route has no segments yet (Draw Path adds some).",
  noCpointNode: "The route has no C-point node yet (Draw Path to a connector C-point adds one).",
  customOd: "Custom OD…",
} as const;

/** What each tool says when it needs a route and none is selected. */
export const NEEDS = {
  draw_path: "draw its path",
  split_segment: "split a segment",
  auto_route: "auto-route it",
  insert_fitting: "insert a fitting",
  add_clip: "add a clip",
  edit_spec: "edit its spec",
  edit_constraints: "edit its constraints",
  edit_wires: "edit its wires",
  edit_spools: "edit its spools",
} as const;

export const LAYOUT_KEYS = {
  draw: "routing-draw",
  split: "routing-split",
  new: "routing-new",
  spec: "routing-spec",
  fitting: "routing-fitting",
  clip: "routing-clip",
  constraints: "routing-constraints",
  wires: "routing-wires",
  spools: "routing-spools",
  route: "routing-route",
  checks: "routing-checks",
  lists: "routing-lists",
  iso: "routing-iso",
  nailboard: "routing-nailboard",
} as const;

export const PICK_INPUTS = {
  draw: "routing:draw",
  split: "routing:split",
  start: "routing:start",
  end: "routing:end",
  curve: "routing:curve",
} as const;

export const OUTPUT_TEXTS = {
  route: "Route",
  updating: "Updating",
  checks: "Route Checks",
  checking: "Checking",
  allPass: "Every route passes the checks.",
  issues: "Route issues",
  lists: "Route Lists",
  routes: "Routes",
  allRoutes: "All routes",
  list: "List",
  csv: "Download CSV",
  xlsx: "Download XLSX",
  pcf: "Download PCF",
  iso: "Isometric",
  isoTitle: (name: string) => "Isometric: " + name,
  noIsoRoute: "The document has no pipe, tube, busbar or duct route.",
  spool: "Spool",
  wholeRoute: "Whole route",
  drawing: "Drawing",
  nothing: "Nothing to draw yet (the route has no pieces).",
  items: "Items",
  flatten: "Flatten Harness",
  flattenTitle: (name: string) => "Flatten Harness: " + name,
  noHarness: "The document has no harness or cable route.",
  harness: "Harness",
  flattening: "Flattening",
  nailboard: "Nailboard",
  segments: "Harness segments",
  pins: "Connector pins",
} as const;
