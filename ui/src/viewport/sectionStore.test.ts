// The cut's plane is plain arithmetic so the page's stores need no three.js; three's vectors
// are the reference it is checked against.
import { Vector3 } from "three";
import { describe, expect, it } from "vitest";
import { sectionPlane, type SectionAxis, type SectionCut } from "./sectionStore";

/** The plane as three's vectors give it. */
function reference(cut: SectionCut): { origin: number[]; normal: number[] } | null {
  let normal: Vector3;
  let origin: Vector3;
  if (cut.axis === "plane") {
    const n = cut.base ? new Vector3(...cut.base.normal) : new Vector3(0, 0, 1);
    if (n.length() < 1e-12) return null;
    normal = n.normalize();
    origin = (cut.base ? new Vector3(...cut.base.origin) : new Vector3()).addScaledVector(normal, cut.offset);
  } else {
    normal = new Vector3().setComponent({ x: 0, y: 1, z: 2 }[cut.axis], 1);
    origin = normal.clone().multiplyScalar(cut.offset);
  }
  if (cut.flip) normal.negate();
  return { origin: origin.toArray(), normal: normal.toArray() };
}

const bases: SectionCut["base"][] = [
  undefined,
  { origin: [1, 2, 3], normal: [0, 0, 2] },
  { origin: [-4, 0.5, 7], normal: [1, -2, 0.25] },
  { origin: [1e6, -1e6, 3], normal: [1e-9, 3e-9, -2e-9] },
  { origin: [0, 0, 0], normal: [0, 0, 1e-13] },
  { origin: [0, 0, 0], normal: [0, 0, 0] },
];

const cuts: SectionCut[] = (["x", "y", "z", "plane"] as SectionAxis[]).flatMap((axis) =>
  [0, 2.5, -13.75, 1e5].flatMap((offset) =>
    [false, true].flatMap((flip) =>
      (axis === "plane" ? bases : [undefined]).map((base) => ({ axis, offset, flip, base })),
    ),
  ),
);

describe("sectionPlane", () => {
  it.each(cuts)("matches three's vectors for %o", (cut) => {
    const want = reference(cut);
    const got = sectionPlane(cut);
    if (want === null) return expect(got).toBeNull();
    expect(got).not.toBeNull();
    for (const key of ["origin", "normal"] as const)
      got![key].forEach((v, i) => expect(v).toBeCloseTo(want[key][i], 9));
  });

  it("hands out a fresh normal each time, so a caller may change it", () => {
    const cut: SectionCut = { axis: "x", offset: 1, flip: false };
    sectionPlane(cut)!.normal[0] = 5;
    expect(sectionPlane(cut)!.normal).toEqual([1, 0, 0]);
  });
});
