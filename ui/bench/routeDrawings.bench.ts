// Laying out the two route drawings the panels redraw on each mesh revision: the
// isometric of a 300-leg route with 150 balloons, and the nailboard of a harness
// of 200 segments with a connector at each branch end. Aim: under 50 ms each.
import { bench, describe } from "vitest";
import { layoutIsometric, readIsometric } from "../src/routing/isometric";
import { layoutNailboard, readFlatten } from "../src/routing/nailboard";

/** A route winding in a zigzag of legs 40 to 120 long, a balloon at every other corner. */
function isometric(legs: number, balloons: number) {
  const out = [];
  const marks = [];
  let [x, y] = [0, 0];
  for (let i = 0; i < legs; i++) {
    const length = 40 + ((i * 37) % 80);
    const [dx, dy] = [
      [1, 0],
      [0, 1],
      [0.87, -0.5],
      [0, 1],
    ][i % 4];
    const next = [x + dx * length, y + dy * length];
    out.push({ item: "p" + i, points: [[x, y], next], length });
    if (i % Math.ceil(legs / balloons) === 0 && marks.length < balloons)
      marks.push({ item: "p" + i, at: next, designation: "DN" + (15 + (i % 5) * 5) + " elbow" });
    [x, y] = next;
  }
  return readIsometric({ legs: out, balloons: marks });
}

/** A trunk along x with branches going up and down from it, each ending in a connector. */
function harness(segments: number) {
  const trunkCount = Math.floor(segments / 2);
  const out = [];
  const nodes: Record<string, [number, number]> = {};
  const connectors = [];
  for (let i = 0; i < trunkCount; i++) {
    nodes["t" + i] = [i * 50, 0];
    nodes["t" + (i + 1)] = [(i + 1) * 50, 0];
    out.push({
      id: "s" + i,
      a: "t" + i,
      b: "t" + (i + 1),
      trunk: true,
      points: [nodes["t" + i], nodes["t" + (i + 1)]],
      length: 50,
      diameter: 8,
    });
  }
  for (let i = 0; i < segments - trunkCount; i++) {
    const at = nodes["t" + (i % trunkCount)];
    const end: [number, number] = [at[0] + 10, (i % 2 === 0 ? 1 : -1) * (40 + (i % 7) * 15)];
    nodes["b" + i] = end;
    out.push({
      id: "s" + (trunkCount + i),
      a: "t" + (i % trunkCount),
      b: "b" + i,
      points: [at, end],
      length: Math.abs(end[1]),
      diameter: 3,
    });
    connectors.push({ node: "b" + i, position: end, label: "X" + i, pins: [] });
  }
  return readFlatten({
    segments: out,
    nodes,
    connectors,
    breakouts: Object.keys(nodes).filter((n) => n.startsWith("t")),
  });
}

const iso = isometric(300, 150);
const board = harness(200);

describe("route drawings", () => {
  bench("isometric: 300 legs, 150 balloons", () => {
    layoutIsometric(iso);
  });
  bench("nailboard: 200 segments", () => {
    layoutNailboard(board);
  });
});
