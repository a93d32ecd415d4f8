// The CAD glyphs: outline drawings on a 20 × 20 view box, drawn with a
// 1.4 stroke, round joins and caps, no fill. Each is one SVG path.

const c = (x: number, y: number, r: number) =>
  `M${x - r} ${y}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`;
const e = (x: number, y: number, rx: number, ry: number) =>
  `M${x - rx} ${y}a${rx} ${ry} 0 1 0 ${2 * rx} 0a${rx} ${ry} 0 1 0 ${-2 * rx} 0`;
const r = (x: number, y: number, w: number, h: number) => `M${x} ${y}h${w}v${h}h${-w}z`;
const dots = (points: [number, number][]) => points.map(([x, y]) => c(x, y, 1.1)).join("");
/** A box in a simple oblique view: front face, top face and right face. */
const box = (x: number, y: number, w: number, h: number, d = 3) =>
  `${r(x, y + d, w, h)}M${x} ${y + d}l${d} ${-d}h${w}v${h}l${-d} ${d}M${x + w} ${y + d}l${d} ${-d}`;
/** A tilted plane. */
const plane = (x: number, y: number, w: number, h: number, s = 4) => `M${x + s} ${y}h${w}l${-s} ${h}h${-w}z`;
const arrowUp = (x: number, y1: number, y2: number) => `M${x} ${y1}V${y2}m-2.5 2.5 2.5-2.5 2.5 2.5`;
const arrowDown = (x: number, y1: number, y2: number) => `M${x} ${y1}V${y2}m-2.5-2.5 2.5 2.5 2.5-2.5`;
const arrowRight = (x1: number, x2: number, y: number) => `M${x1} ${y}H${x2}m-2.5-2.5 2.5 2.5-2.5 2.5`;
const cross = (x: number, y: number, s = 2.5) =>
  `M${x - s} ${y - s}l${2 * s} ${2 * s}m0 ${-2 * s}l${-2 * s} ${2 * s}`;
const dashH = (x1: number, x2: number, y: number) => {
  let d = "";
  for (let x = x1; x < x2; x += 3) d += `M${x} ${y}h${Math.min(1.6, x2 - x)}`;
  return d;
};
const dashV = (x: number, y1: number, y2: number) => {
  let d = "";
  for (let y = y1; y < y2; y += 3) d += `M${x} ${y}v${Math.min(1.6, y2 - y)}`;
  return d;
};
function gear(x: number, y: number, inner: number, outer: number, teeth: number): string {
  let d = "";
  for (let i = 0; i < teeth * 2; i++) {
    const a0 = (Math.PI * i) / teeth;
    const a1 = (Math.PI * (i + 1)) / teeth;
    const rr = i % 2 === 0 ? outer : inner;
    const p = (a: number) => `${(x + rr * Math.cos(a)).toFixed(2)} ${(y + rr * Math.sin(a)).toFixed(2)}`;
    d += (i === 0 ? `M${p(a0)}` : `L${p(a0)}`) + `L${p(a1)}`;
  }
  return d + "Z";
}
function hexagon(x: number, y: number, s: number): string {
  const p = (i: number) =>
    `${(x + s * Math.cos((Math.PI / 3) * i)).toFixed(2)} ${(y + s * Math.sin((Math.PI / 3) * i)).toFixed(2)}`;
  return `M${p(0)}L${p(1)}L${p(2)}L${p(3)}L${p(4)}L${p(5)}Z`;
}
/** A curvature comb: a curve, its teeth along the normals growing with the bend, and their envelope. */
function comb(): string {
  // The quadratic curve from (2, 17) over (12, 17) to (17, 8).
  const at = (t: number) => [
    (1 - t) ** 2 * 2 + 2 * (1 - t) * t * 12 + t * t * 17,
    (1 - t) ** 2 * 17 + 2 * (1 - t) * t * 17 + t * t * 8,
  ];
  const tips: string[] = [];
  let teeth = "";
  for (let i = 0; i <= 5; i++) {
    const t = i / 5;
    const [x, y] = at(t);
    const dx = 2 * (1 - t) * 10 + 2 * t * 5;
    const dy = 2 * t * -9;
    const n = Math.hypot(dx, dy);
    const len = 1.5 + 4.5 * t;
    const tip = `${(x + (dy / n) * len).toFixed(2)} ${(y - (dx / n) * len).toFixed(2)}`;
    teeth += `M${x.toFixed(2)} ${y.toFixed(2)}L${tip}`;
    tips.push(tip);
  }
  return `M2 17Q12 17 17 8${teeth}M${tips.join("L")}`;
}
function ring(x: number, y: number, radius: number, n: number): [number, number][] {
  return Array.from({ length: n }, (_, i) => [
    +(x + radius * Math.cos((2 * Math.PI * i) / n - Math.PI / 2)).toFixed(2),
    +(y + radius * Math.sin((2 * Math.PI * i) / n - Math.PI / 2)).toFixed(2),
  ]);
}

const GLYPHS: Record<string, string> = {
  // Form primitives and routing.
  form_loft: `${e(10, 5, 4, 1.5)}${e(10, 15, 6, 2)}M6 5 4 15M14 5l2 10`,
  route_pipe: "M3 12h5a4 4 0 0 0 4-4V3M3 16h5a8 8 0 0 0 8-8V3",
  route_tube: "M3 13h6a3 3 0 0 0 3-3V3M3 15.5h6a5.5 5.5 0 0 0 5.5-5.5V3",
  route_hose: "M3 8c3 0 4 7 7 7s4-7 7-7M3 11c3 0 4 7 7 7s4-7 7-7",
  // Standard parts.
  standard_part: `${hexagon(10, 10, 7)}${c(10, 10, 3)}`,
  profile: "M4.5 3h11v3.2h-4V13.8h4V17h-11v-3.2h4V6.2h-4z",
  frame: `${r(3, 3, 14, 14)}${r(6, 6, 8, 8)}M3 3l3 3M17 3l-3 3M3 17l3-3M17 17l-3-3`,
  spur_gear: `${gear(10, 10, 5.6, 7.5, 10)}${c(10, 10, 2)}`,
  timing_pulley: `${c(10, 10, 6)}${c(10, 10, 2)}M10 2v2M10 16v2M2 10h2M16 10h2M4.3 4.3l1.4 1.4M14.3 14.3l1.4 1.4M4.3 15.7l1.4-1.4M14.3 5.7l1.4-1.4`,
  timing_belt: `M6 5h8a5 5 0 0 1 0 10H6A5 5 0 0 1 6 5zM8 5v1.5M11 5v1.5M14 5v1.5M8 15v-1.5M11 15v-1.5M14 15v-1.5`,
  sprocket: `${gear(10, 10, 5.2, 7.8, 8)}${c(10, 10, 2.2)}`,
  roller_chain: `${e(5.5, 10, 3.5, 2.5)}${e(10, 10, 3.5, 2.5)}${e(14.5, 10, 3.5, 2.5)}`,
  compression_spring: "M5 3h10M5 17h10M6 5l8 1.7-8 1.7 8 1.7-8 1.7 8 1.7-8 1.7",
  stepper_motor: `${r(3, 5, 10, 10)}${c(8, 10, 2.5)}M13 10h5M4.5 5V3.5M11.5 5V3.5`,
  shaft_coupling: `${r(6, 5, 8, 10)}M10 5v10M2 10h4M14 10h4M6 7.5h8M6 12.5h8`,
  slot_nut: `M3 8h14l-3 6H6zM7 8V5h6v3${c(10, 10.5, 1.4)}`,
  corner_bracket: `M4 3v14h13v-3H7V3z${c(5.5, 7, 0.8)}${c(12, 15.5, 0.8)}`,
  // Sketch and solid features.
  sketch: "M3 17V7M3 17h10M6.5 13.5l8.5-8.5 2 2-8.5 8.5H6.5z",
  extrude: `M3 14l3-3h11l-3 3zM3 14v3h11v-3M14 17l3-3v-3${arrowUp(10, 9, 2)}`,
  revolve: "M5 16V4l4 3v6zM12 5a6 6 0 0 1 0 10M12 15l-1.5-1.5M12 15l1.8-.8",
  sweep: `${c(5, 14, 2.5)}M5 11.5C5 6 9 3 16 3M14 1.5 16 3l-2 1.5`,
  loft: `${r(3, 13, 6, 4)}${c(14, 5, 3)}M3 13l8-8M9 17l8-12`,
  rib: "M3 16h14M3 16V5M17 16V5M3 16 17 5M5 16 17 6.5",
  web: "M3 16h14M3 4h14M3 16l3.5-12 3.5 12 3.5-12L17 16",
  emboss: `${r(2, 12, 16, 5)}M6.5 12l3.5-9 3.5 9M7.8 8.8h4.4`,
  thread: `${r(6, 2, 8, 16)}M6 5l8 2M6 8l8 2M6 11l8 2M6 14l8 2`,
  coil: "M4 4c3 0 3 3 6 3s3-3 6-3M4 8c3 0 3 3 6 3s3-3 6-3M4 12c3 0 3 3 6 3s3-3 6-3M4 16c3 0 3 3 6 3",
  groove: `${r(6, 2, 8, 16)}M6 8h1.5v4H6M14 8h-1.5v4H14`,
  keyway: `${c(10, 11, 6.5)}${r(8.5, 4.5, 3, 3.2)}`,
  thicken: "M3 12c4-4 10-4 14 0M3 16c4-4 10-4 14 0M10 9V4M8.5 5.5 10 4l1.5 1.5",
  face_extrude: `${plane(2, 11, 11, 6)}${arrowUp(10, 10, 2)}`,
  boundary_fill:
    "M3 6c3-3 9-3 14 0M3 6c-1 4 0 8 2 11M17 6c1 4 0 8-2 11M5 17h10M6 9l3 3M6 12.5l4 4M9 8l5 5M12 8l3 3",
  // Sheet metal.
  sheet_face: plane(2, 6, 12, 9),
  sheet_flange: "M2 16h9a3 3 0 0 0 3-3V3M2 14h9a1 1 0 0 0 1-1V3",
  sheet_contour_flange: "M3 4v9a3 3 0 0 0 3 3h8a3 3 0 0 0 3-3V4M5 4v9a1 1 0 0 0 1 1h8a1 1 0 0 0 1-1V4",
  sheet_hem: "M2 8h12a3 3 0 0 1 0 6H7M2 10h12a1 1 0 0 1 0 2H7",
  sheet_bend: "M2 14h6a6 6 0 0 0 6-6V3M2 16h6a8 8 0 0 0 8-8V3M8 14v2M14 8h2",
  sheet_corner_relief: `M3 17V3h14v14z${c(10, 10, 2.5)}M10 3v4.5M17 10h-4.5`,
  sheet_unfold: `M2 15h7a3 3 0 0 0 3-3V4${dashH(12, 18, 15)}M15 8l2 2.5-2 2.5`,
  sheet_refold: `M2 15h16M9 15V9a3 3 0 0 1 3-3h6M6 4a5 5 0 0 1 5 0M11 4l-1.5-1.5M11 4 9.3 5`,
  sheet_convert: `${box(2, 5, 8, 8)}${arrowRight(13, 19, 11)}`,
  flat_pattern: `M2 7h4V3h8v4h4v7h-4v3H6v-3H2z${dashH(6, 14, 7)}${dashH(6, 14, 14)}`,
  // Surfaces.
  patch: "M3 6c4-3 10-3 14 0M3 6c1 4 1 7 0 11M17 6c-1 4-1 7 0 11M3 17c4-2 10-2 14 0",
  ruled_surface: "M3 5c4-3 10 3 14 0M3 15c4 3 10-3 14 0M3 5v10M7.5 4.5v11M12.5 5.5v9M17 5v10",
  offset_surface: "M3 14c4-4 10-4 14 0M3 8c4-4 10-4 14 0M10 11V7M8.5 8.5 10 7l1.5 1.5",
  surface_loft: "M3 4c4-2 10-2 14 0M2 10c5-2 11-2 16 0M3 16c4-2 10-2 14 0M3 4l-1 6 1 6M17 4l1 6-1 6",
  surface_sweep: `M3 14c0-4 4-4 4-8${c(5, 15.5, 1.6)}M7 6c3 0 4 5 10 5M3 14c4 0 5 3 10 3`,
  extend: `M3 14c3-4 6-6 9-7${dashH(12, 18, 7)}M15.5 4.5 18 7l-2.5 2.5M3 14l1-8`,
  trim: `M3 16c3-8 9-12 14-12M3 6l14 10${cross(14.5, 6.5, 1.6)}`,
  untrim: "M3 6c4-3 10-3 14 0v9c-4 3-10 3-14 0zM9 9h4v4",
  stitch: "M2 5h7v10H2M18 5h-7v10h7M8 7.5l4 1M8 11l4 1",
  unstitch: "M2 5h6v10H2M18 5h-6v10h6M9.5 8v4M10.5 8v4",
  surface_to_solid: `M2 10c2-2 5-2 7 0${arrowRight(9.5, 13, 10)}${box(13, 6, 5, 8, 1.5)}`,
  reverse_normal: "M3 11c4-3 10-3 14 0M10 8.8V2.5M8.3 4.2 10 2.5l1.7 1.7M10 9.5V17M8.3 15.3 10 17l1.7-1.7",
  surface_fillet: "M3 3v7a7 7 0 0 0 7 7h7M6 3v5a6 6 0 0 0 6 6h5",
  fillet: "M4 17V9a6 6 0 0 1 6-6h7M4 17h13",
  chamfer: "M4 17V9l6-6h7M4 17h13",
  // Construction.
  construction_plane: plane(2, 5, 12, 10),
  construction_axis: `M3 17 17 3M13 3h4v4${dots([[7, 13]])}`,
  construction_csys: "M6 14V3M6 14h11M6 14l-4 4M4 5 6 3l2 2M15 12l2 2-2 2",
  construction_curve: `M2 15C6 15 6 5 10 5s4 10 8 10${dots([
    [2, 15],
    [10, 5],
    [18, 15],
  ])}`,
  reference_surface: "M3 7c3-3 5 0 8-2s4-1 6 0l-1 8c-2-1-3-2-6 0s-5-1-8 2z",
  implicit_surface: "M10 3c4 0 4 3 6 4s2 5-1 7-2 3-6 3-4-3-5-5-2-4 0-6 2-3 6-3z",
  half_space: `${plane(2, 4, 12, 7, 3)}M4 13l2 4M8 13l2 4M12 13l2 4`,
  sketch3d: "M4 15V3M4 15h13M4 15l-2.5 2.5M7 10c2-4 5 2 7-2s3 1 3 1",
  // Details.
  hole: `${e(10, 5, 5, 2)}M5 5v10M15 5v10M5 15a5 2 0 0 0 10 0`,
  plastic_rule: "M3 17 5 5h10l2 12M7 5V3h6v2M8 17l1-6h2l1 6",
  boss: `${plane(2, 12, 13, 5, 3)}${e(10, 6, 3, 1.2)}M7 6v6M13 6v6`,
  snap_fit: "M4 17V4h4l3 3H8v10M4 17h12",
  lip_groove: "M2 7h6v4h4V7h6M2 13h5v-2M18 13h-5v-2",
  rest: `${c(10, 7, 3.5)}M3 17l4-6M17 17l-4-6M2 17h16`,
  rule_draft: "M4 17 6 4M16 17 14 4M2 17h16M6 4h8M6.8 9a3 3 0 0 1 2.2-.6",
  mesh_to_brep: `M2 15l3-8 4 8zM5 7l4 8 2-8M2 15h7${arrowRight(11.5, 14.5, 11)}${r(15, 7, 3.5, 8)}`,
  shell: `${box(2, 4, 12, 12)}${r(5, 10, 6, 3)}`,
  lattice: `${r(3, 3, 14, 14)}M3 3l14 14M17 3 3 17M10 3 3 10l7 7 7-7z`,
  combine: `${c(7.5, 10, 5)}${c(12.5, 10, 5)}`,
  split_body: `${box(2, 4, 12, 12)}M9 4v15`,
  delete_body: `${box(2, 5, 10, 10)}${cross(15.5, 4.5, 2)}`,
  rule_fillet: "M3 17V9a6 6 0 0 1 6-6h8M11 10v6M11 10h2.5a1.6 1.6 0 0 1 0 3.2H11M13 13.2 15 16",
  draft: "M5 17 8 3M2 17h16M8 3h7M5 17V8M5 11a6 6 0 0 1 1.5-.2",
  split_face: `${plane(2, 5, 12, 10)}M12 5l-4 10`,
  press_pull: `${plane(2, 9, 12, 6, 3)}M10 8V2M8.3 3.7 10 2l1.7 1.7M10 16v2.5`,
  offset_face: `${plane(2, 10, 12, 7, 3)}M5 4h12l-3 7${dashV(10, 4, 10)}`,
  replace_face: `${plane(2, 11, 12, 6, 3)}M6 8a5 5 0 0 1 8-3M14 3v2h-2M14 8a5 5 0 0 1-8 1`,
  delete_face: `${plane(2, 8, 11, 9, 3)}${cross(15.5, 4.5, 2)}`,
  move_face: `${plane(2, 9, 10, 8, 3)}M13 6h5M16 4l2 2-2 2M13 6V2`,
  scale_body: `${r(2, 10, 6, 6)}${r(2, 3, 15, 13)}M10 8l5-3M12 5h3v3`,
  edge_loop: `${box(2, 4, 12, 12)}M2 12h12l3-3`,
  crease: "M2 14l8-9 8 9M10 5v12",
  uncrease: "M2 14c3-8 13-8 16 0M10 8.5V17",
  display_smooth: `${c(10, 10, 7)}M6 7.5a5 5 0 0 1 3-2`,
  display_box: `${box(3, 4, 11, 11)}${dashH(3, 14, 11)}${dashV(8, 7, 18)}`,
  pattern_circular: `${dots(ring(10, 10, 6, 6))}${c(10, 10, 1.5)}`,
  pattern_path: `M2 16C6 16 6 5 18 4${dots([
    [3.5, 16],
    [7.5, 12.5],
    [11, 7.5],
    [16, 4.5],
  ])}`,
  pattern_sketch: `${r(2, 2, 16, 16)}${dots([
    [6, 6],
    [14, 7],
    [8, 14],
    [13.5, 13],
  ])}`,
  // Tools of the workspaces that are not feature types: annotations, assembly, simulation,
  // inspection, print and drawing.
  pmi_annotation: `${r(8, 3, 10, 5)}M11.5 3v5M15 3v5M8 5.5H5.5L3.5 14${dots([[3.5, 14]])}M2 17h16`,
  mesh: "M2 17 10 3l8 14zM6 10h8M10 17 6 10M10 17l4-7",
  ground: `${r(6, 2, 8, 6)}M10 8v4M4 12h12M6 15h8M8 18h4`,
  joint: `M2 17l6.4-6.4M11.6 8.4 18 2${c(10, 10, 2.2)}${c(10, 10, 0.5)}`,
  as_built_joint: `M2 15l5.4-5.4M10.6 6.4 15 2${c(9, 8, 2.2)}${r(12, 13, 6, 4.5)}M13.5 13v-1.5a1.5 1.5 0 0 1 3 0V13`,
  contact_set: `${r(2.5, 6, 7.5, 8)}${r(10, 6, 7.5, 8)}M10 2.5v2M10 15.5v2`,
  exploded_view: `${r(7, 2, 6, 4)}${r(7, 8, 6, 4)}${r(7, 14, 6, 4)}M3 8V2.5M1.5 4 3 2.5 4.5 4M3 12v5.5M1.5 16 3 17.5l1.5-1.5`,
  static: `M3 3v14M1 6l2-2M1 10l2-2M1 14l2-2M3 8h14v3H3${arrowDown(15, 1, 7)}`,
  buckling: `M5 17h10M6 6h8M10 6c3.5 3.5 3.5 7.5 0 11${arrowDown(10, 0.5, 5)}`,
  fixed: "M10 3 5 12h10zM3 12h14M5 12l-2 3M9 12l-2 3M13 12l-2 3M17 12l-2 3",
  displacement: `M7 7 3 14h8zM1.5 14h11${arrowRight(11, 18.5, 7)}`,
  frictionless: `${r(4, 3, 12, 8)}${c(7, 13.2, 2)}${c(13, 13.2, 2)}M2.5 17h15`,
  remote_displacement: `M3 3v14M3 3l9 7-9 7${dots([[12, 10]])}${arrowRight(13.5, 19, 10)}`,
  remote_force: `M3 3v14M3 3l8 7-8 7${dots([[11, 10]])}M18 3l-5.5 5.5M12.5 8.5h3M12.5 8.5v-3`,
  contact_pair: `${r(2, 3, 10, 6)}${r(8, 9, 10, 6)}`,
  bolt: "M6 2h8v4H6zM8 6v12h4V6M8 9l4 1M8 12l4 1M8 15l4 1",
  bolt_preload: "M7 3h6v3H7zM8.5 6v10h3V6M4 8v9M2.5 15.5 4 17l1.5-1.5M16 17V8M14.5 9.5 16 8l1.5 1.5",
  weld_seam: "M2 16h16M6 16V3M6 10.5l5.5 5.5M6 13l3 3M6 15.5l.5.5",
  weld_spot: `${r(2, 5, 11, 5)}${r(7, 10, 11, 5)}${c(10, 10, 2)}`,
  force: `${plane(2, 13, 12, 4, 3)}${arrowDown(10, 2, 11)}`,
  pressure: `${plane(2, 13, 12, 4, 3)}${arrowDown(5, 3, 11)}${arrowDown(10, 3, 11)}${arrowDown(15, 3, 11)}`,
  moment: `M15 5.5A6.5 6.5 0 1 0 16.5 10M16.5 10l-2.2-1.2M16.5 10l1.2-2.2${c(10, 10, 1.2)}`,
  bearing_load: `${c(10, 11, 6.5)}${c(10, 11, 2.5)}${arrowDown(10, 1, 8)}`,
  heat_flux: `${plane(2, 13, 12, 4, 3)}M6 2c-1.5 1.5 1.5 3 0 4.5s1.5 3 0 4.5M4.3 9.5 6 11l1.7-1.5M12 2c-1.5 1.5 1.5 3 0 4.5s1.5 3 0 4.5M10.3 9.5 12 11l1.7-1.5`,
  joint_loads: `M2 17l5.4-5.4M10.6 8.4 13 6${c(9, 10, 2.2)}${arrowDown(16, 8, 18)}`,
  sheet: `${r(2, 3, 16, 14)}${r(10, 12, 8, 5)}M10 14.5h8M13 12v5`,
  base: `${r(2, 2, 16, 16)}${box(5.5, 6, 7, 7, 2.5)}`,
  projected: `${r(2, 7, 7, 7)}${r(11, 7, 7, 7)}M5.5 7V4h9v3M13 5.5l1.5 1.5L16 5.5`,
  section:
    "M2 10h3M7 10h6M15 10h3M3 10V4M1.5 5.5 3 4l1.5 1.5M17 10V4M15.5 5.5 17 4l1.5 1.5M2 12h16v5H2zM6 12l-4 4M11 12l-5 5M16 12l-5 5",
  dimension: "M3 4v12M17 4v12M3 10h14M3 10l2.5-2M3 10l2.5 2M17 10l-2.5-2M17 10l-2.5 2",
  centerline: "M4 3v14M16 3v14M10 2v4M10 8.5v1.5M10 12.5v4",
  balloon: `${c(12, 8, 5)}M8.5 11.5 3 17${dots([[3, 17]])}M12 6v4M11 7l1-1`,
  fcf: `${r(2, 6, 16, 8)}M7 6v8M12 6v8${c(4.5, 10, 1.4)}M4.5 7.5v5M2.5 10h4M14 12.5l1-4 1 4M14.4 11h1.2`,
  datum: `${r(6, 2, 8, 7)}M8.2 7.5 10 3.5l1.8 4M8.8 6h2.4M10 9v4M7 17l3-4 3 4M3 17h14`,
  surface: "M2 10l3.5 6L12.5 3H18",
  weld: "M2 16l5-8h11M2 16l.5-2.8M2 16l2.6-1.2M11 8V4.5l3.5 3.5",
  ordinate: `M3 3v14h14M7 17v-3M12 17v-3M17 17v-3M3 13h3M3 8h3${c(3, 17, 1.2)}`,
  zebra: "M3 5c4-2 10-2 14 0v10c-4-2-10-2-14 0zM3 8.3c4-2 10-2 14 0M3 11.7c4-2 10-2 14 0",
  curvature: comb(),
  wall: "M2 3h16M2 9h16M2 15h16M10 3v6M8.5 4.5 10 3l1.5 1.5M8.5 7.5 10 9l1.5-1.5",
  undercut: `M2 17V9h3v3h10V9h3v8zM5 9h3M15 9h-3${arrowDown(10, 1, 7)}`,
  overhang: "M2 17h16M4 17V4h12v6H9v7M10 13l3-3M12.5 13l3-3M9.5 15.5l6-6",
  clearance: "M2 4h6v12H2M18 4h-6v12h6M8 10h4M8 10l1.5-1.5M8 10l1.5 1.5M12 10l-1.5-1.5M12 10l-1.5 1.5",
  lay_flat: "M2 17h16M4 11l5-5 4 4-5 5zM15 11a4 4 0 0 1-1 5M14 16l-.3-2M14 16l2-.5",
  add_plate: `${plane(2, 9, 12, 7, 3)}M15 2v6M12 5h6`,
};

/** Every CAD glyph, with the tools that draw what another one shows. */
export const CAD_GLYPHS: Record<string, string> = {
  ...GLYPHS,
  insert_edge: GLYPHS.edge_loop,
  connector_spring: GLYPHS.compression_spring,
  connector_coupling: GLYPHS.shaft_coupling,
  generate_mesh: GLYPHS.mesh,
  show_mesh: GLYPHS.mesh,
  overhangs: GLYPHS.overhang,
};
