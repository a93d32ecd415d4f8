// The Routing workspace's tools; the routing part of the page performs them.
import { toolCommandId } from "../toolMap";
import { tool, type ToolCommand, type ToolSpec } from "./tool";

const routing = (name: string, spec: ToolSpec) => tool(toolCommandId("Routing", name), spec);

export const ROUTING_TOOL_COMMANDS: ToolCommand[] = [
  routing("new_route", {
    icon: "route_new",
    label: "New Route",
    hint: "New route between two connection points (or route nodes): kind, spec, size, path type",
  }),
  routing("draw_path", {
    icon: "route_draw",
    label: "Draw Path",
    hint: "Continue the selected route point by point: click C-points, route nodes, faces or empty space (Escape ends)",
    toggle: true,
  }),
  routing("split_segment", {
    icon: "route_split",
    label: "Split Segment",
    hint: "Click a segment of the selected route to insert a node there (a branch point or a corner to drag)",
    toggle: true,
  }),
  routing("auto_route", {
    icon: "route_auto",
    label: "Auto-route",
    hint: "Turn the selected segment (or the route's first) into an orthogonal auto-route around the model, with clearance",
  }),
  routing("add_cpoint", {
    icon: "connection_point",
    label: "Add C-point",
    hint: "Connection point on the active component: where routes start / end, its direction, route type, size, end type and pins",
  }),
  routing("insert_fitting", {
    icon: "route_fitting",
    label: "Insert Fitting",
    hint: "Insert or replace the fitting at a node of the selected route (elbow, tee, reducer, flange, cap...)",
  }),
  routing("add_clip", {
    icon: "route_clip",
    label: "Add Clip",
    hint: "Add a clip (P-clamp, cable tie, grommet) on a segment of the selected route",
  }),
  routing("edit_spec", {
    icon: "route_spec",
    label: "Edit Spec",
    hint: "Spec, size, bend radius and sleeving of the selected route (the route is rebuilt)",
  }),
  routing("edit_constraints", {
    icon: "route_constraint",
    label: "Constraints",
    hint: "Path constraints of the selected route: length, axis, angle, coordinate, face offset",
  }),
  routing("edit_wires", {
    icon: "route_wire",
    label: "Wires",
    hint: "Harness / cable wires between connector C-points: pins, wire table or OD, colour, separation class",
  }),
  routing("edit_spools", {
    icon: "route_spool",
    label: "Spools",
    hint: "Shop-prefabricated spools of the selected pipe route: a name and the segments welded together",
  }),
  routing("route_checks", {
    icon: "route_checks",
    label: "Route Checks",
    hint: "Rule checks of every route: clashes, bend radius, straight lengths, fill, open ends, mismatches",
    toggle: true,
  }),
  routing("flatten", {
    icon: "route_flatten",
    label: "Flatten Harness",
    hint: "The selected harness laid flat (nailboard): segment lengths, bundle diameters, connectors and pins",
    toggle: true,
  }),
  routing("lists", {
    icon: "route_lists",
    label: "Lists",
    hint: "Cut list, bend table, hole list, wire list and route BOM as CSV / XLSX; PCF of pipe routes",
    toggle: true,
  }),
  routing("isometric", {
    icon: "route_iso",
    label: "Isometric",
    hint: "The centre line of a pipe, tube, busbar or duct route (or one of its spools) as an isometric drawing",
    toggle: true,
  }),
];
