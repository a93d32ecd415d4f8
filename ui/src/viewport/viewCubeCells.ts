/**
 * The view cube's 54 cells: each face of the cube from -1 to 1 is split at
 * ±0.72 into 3 x 3 cells. A cell's key names the face normal plus the offsets
 * towards the neighbouring faces, so the parts of one cube edge or corner on
 * different faces share a key and act as one.
 */
import { Vector3 } from "three";

export const CUBE_SPLIT = 0.72;

export interface CubeCell {
  key: string;
  direction: Vector3;
  /** The face's axis (0 x, 1 y, 2 z) and side. */
  axis: 0 | 1 | 2;
  side: 1 | -1;
  /** The cell's rectangle on the face, along the face's two other axes in x, y, z order. */
  u: [number, number];
  v: [number, number];
  label?: string;
}

const AXES = ["x", "y", "z"] as const;
const LABELS: Record<string, string> = {
  "-y": "FRONT",
  "+y": "BACK",
  "+x": "RIGHT",
  "-x": "LEFT",
  "+z": "TOP",
  "-z": "BOTTOM",
};

export function cellKey(vector: readonly number[]): string {
  return vector
    .map((c, i) => (c > 0 ? `+${AXES[i]}` : c < 0 ? `-${AXES[i]}` : ""))
    .filter(Boolean)
    .join("");
}

const span = (i: number): [number, number] =>
  i < 0 ? [-1, -CUBE_SPLIT] : i > 0 ? [CUBE_SPLIT, 1] : [-CUBE_SPLIT, CUBE_SPLIT];

export function cubeCells(): CubeCell[] {
  const cells: CubeCell[] = [];
  for (const axis of [0, 1, 2] as const)
    for (const side of [1, -1] as const) {
      const [a, b] = [0, 1, 2].filter((k) => k !== axis);
      for (const i of [-1, 0, 1])
        for (const j of [-1, 0, 1]) {
          const vector = [0, 0, 0];
          vector[axis] = side;
          vector[a] = i;
          vector[b] = j;
          const key = cellKey(vector);
          cells.push({
            key,
            direction: new Vector3(...vector).normalize(),
            axis,
            side,
            u: span(i),
            v: span(j),
            label: i === 0 && j === 0 ? LABELS[key] : undefined,
          });
        }
    }
  return cells;
}

/** The cell a point on the cube's surface lies in. */
export function cellAt(cells: readonly CubeCell[], point: Vector3): CubeCell | undefined {
  const p = point.toArray();
  let axis: 0 | 1 | 2 = 0;
  for (const k of [1, 2] as const) if (Math.abs(p[k]) > Math.abs(p[axis])) axis = k;
  const side = p[axis] >= 0 ? 1 : -1;
  const [a, b] = [0, 1, 2].filter((k) => k !== axis);
  return cells.find(
    (c) =>
      c.axis === axis &&
      c.side === side &&
      p[a] >= c.u[0] - 1e-9 &&
      p[a] <= c.u[1] + 1e-9 &&
      p[b] >= c.v[0] - 1e-9 &&
      p[b] <= c.v[1] + 1e-9,
  );
}
