// Shared fixtures of the form editing tests.
import type { Vec3 } from "../base/vec3";
import type { Cage } from "./cage";

/** A unit cube's cage: 8 vertices, 6 quads. */
export function cubeCage(): Cage {
  const vertices: Vec3[] = [
    [0, 0, 0],
    [1, 0, 0],
    [1, 1, 0],
    [0, 1, 0],
    [0, 0, 1],
    [1, 0, 1],
    [1, 1, 1],
    [0, 1, 1],
  ];
  const faces = [
    [0, 3, 2, 1],
    [4, 5, 6, 7],
    [0, 1, 5, 4],
    [1, 2, 6, 5],
    [2, 3, 7, 6],
    [3, 0, 4, 7],
  ];
  return { vertices, faces, creases: [] };
}
