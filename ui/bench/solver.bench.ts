// The reference sketch solver on sketches of about 10, 100 and 1,000 constrained
// entities, drawn a little off so that every solve iterates. Two shapes: separate
// fully constrained rectangles (many small blocks), and one staircase outline whose
// every line is dimensioned and which hangs from one fixed point (a single block).
// Aims: 100 entities under 16 ms (a drag at frame rate), 1,000 under 200 ms.
// Run with: npx vitest bench --run bench/solver.bench.ts
import { bench, describe } from "vitest";
import type {
  SketchConstraint,
  SketchDimension,
  SketchEntity,
  SketchRecord,
} from "../src/sketch/sketchRecord";
import { solveSketch } from "../src/mock/solver";

/** A small deterministic jitter, so runs compare. */
function jitter(seed: number): number {
  const x = Math.sin(seed * 12.9898) * 43758.5453;
  return (x - Math.floor(x) - 0.5) * 0.8;
}

const dim = (id: string, a: string, value: number): SketchDimension => ({
  id,
  type: "distance",
  name: id,
  driving: true,
  expression: value + " mm",
  value,
  a,
  b: null,
});

function rectangles(entities: number): SketchRecord {
  const sketch = {
    id: "s",
    entities: [] as SketchEntity[],
    constraints: [] as SketchConstraint[],
    dimensions: [] as SketchDimension[],
  };
  for (let r = 0; sketch.entities.length < entities; r++) {
    const x0 = (r % 20) * 60;
    const y0 = Math.floor(r / 20) * 40;
    const corners = [
      [x0, y0],
      [x0 + 40, y0],
      [x0 + 40, y0 + 20],
      [x0, y0 + 20],
    ];
    const p = corners.map((_, i) => `r${r}p${i}`);
    corners.forEach(([x, y], i) =>
      sketch.entities.push({
        id: p[i],
        type: "point",
        x: x + jitter(r * 8 + i),
        y: y + jitter(r * 8 + i + 4),
      }),
    );
    for (let i = 0; i < 4; i++)
      sketch.entities.push({ id: `r${r}l${i}`, type: "line", start: p[i], end: p[(i + 1) % 4] });
    sketch.constraints.push(
      { id: `r${r}h0`, type: "horizontal", a: `r${r}l0` },
      { id: `r${r}v1`, type: "vertical", a: `r${r}l1` },
      { id: `r${r}h2`, type: "horizontal", a: `r${r}l2` },
      { id: `r${r}v3`, type: "vertical", a: `r${r}l3` },
      { id: `r${r}fx`, type: "fix", entity: p[0] },
    );
    sketch.dimensions.push(dim(`r${r}d0`, `r${r}l0`, 40), dim(`r${r}d1`, `r${r}l1`, 20));
  }
  return sketch;
}

function staircase(entities: number): SketchRecord {
  const steps = Math.max(1, Math.round((entities - 1) / 2));
  const sketch = {
    id: "s",
    entities: [] as SketchEntity[],
    constraints: [] as SketchConstraint[],
    dimensions: [] as SketchDimension[],
  };
  let x = 0;
  let y = 0;
  for (let i = 0; i <= steps; i++) {
    sketch.entities.push({
      id: `p${i}`,
      type: "point",
      x: x + (i ? jitter(i) : 0),
      y: y + (i ? jitter(i + 0.5) : 0),
    });
    if (i % 2 === 0) x += 10;
    else y += 10;
  }
  for (let i = 0; i < steps; i++) {
    sketch.entities.push({ id: `l${i}`, type: "line", start: `p${i}`, end: `p${i + 1}` });
    sketch.constraints.push({ id: `c${i}`, type: i % 2 === 0 ? "horizontal" : "vertical", a: `l${i}` });
    sketch.dimensions.push(dim(`d${i}`, `l${i}`, 10));
  }
  sketch.constraints.push({ id: "fx", type: "fix", entity: "p0" });
  return sketch;
}

for (const size of [10, 100, 1000]) {
  describe(`about ${size} entities`, () => {
    for (const [shape, make] of [
      ["rectangles", rectangles],
      ["staircase", staircase],
    ] as const) {
      const sketch = make(size);
      const result = solveSketch(sketch);
      if (result.status !== "fully_constrained")
        throw new Error(`${shape} ${size}: ${result.status}, dof ${result.dof}`);
      bench(`${shape} (${sketch.entities?.length} entities)`, () => {
        solveSketch(sketch);
      });
    }
  });
}
