import { describe, expect, it } from "vitest";
import { initialFeaState } from "../feaStore";
import { levelSetClick, levelSetFollow, switchLevelSet } from "./levelSetRules";

const on = {
  ...initialFeaState(),
  view: "results" as const,
  studyId: "s1",
  current: { s1: "j1" },
  field: "von_mises",
};
const picked = { ...on, levelSet: { faces: [3], level: 120, smoothing: 5, picking: true } };

describe("level set rules", () => {
  it("switches on picking from no faces with the deformation, animation, probe and path start off, and off back to auto", () => {
    expect(switchLevelSet(true)).toEqual({
      levelSet: { faces: [], level: null, smoothing: 0, picking: true },
      deform: 0,
      animate: false,
      playing: false,
      probeTool: "off",
      pathStart: null,
    });
    expect(switchLevelSet(false)).toEqual({ levelSet: null, deform: "auto" });
  });

  it.each([
    ["while picking toggles the face", picked, 4, { faces: [3, 4] }],
    ["of no face is ignored", picked, -1, null],
    [
      "while not picking is ignored",
      { ...picked, levelSet: { ...picked.levelSet, picking: false } },
      4,
      null,
    ],
    ["without a level set is ignored", on, 4, null],
  ])("a click %s", (_, state, face, expected) => {
    const out = levelSetClick(state, face);
    if (expected === null) expect(out).toBeNull();
    else expect(out?.levelSet).toMatchObject(expected);
  });

  it.each([
    ["leaving the results switches it off", { view: "setup" as const }, { levelSet: null, deform: "auto" }],
    [
      "another job clears faces and level",
      { current: { s1: "j2" } },
      { levelSet: { faces: [], level: null, smoothing: 5, picking: true } },
    ],
    [
      "another field clears the level",
      { field: "u" },
      { levelSet: { faces: [3], level: null, smoothing: 5, picking: true } },
    ],
    [
      "another component clears the level",
      { component: "x" },
      { levelSet: { faces: [3], level: null, smoothing: 5, picking: true } },
    ],
    ["another probe change keeps it", { probes: [] }, null],
  ])("%s", (_, change, expected) =>
    expect(levelSetFollow(picked, { ...picked, ...change })).toEqual(expected),
  );
});
