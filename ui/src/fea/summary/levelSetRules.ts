// How the level set follows the results view: switching it on or off, a pick
// on the result surface, and what another job, field or component clears.

import { useFeaStore, type FeaState } from "../feaStore";
import { LEVEL_SET_START, toggleFace, type LevelSetState } from "./levelSet";

type Watched = Pick<FeaState, "levelSet" | "view" | "field" | "component" | "studyId" | "current">;

export const levelSetOf = (state: Pick<FeaState, "levelSet">): LevelSetState | null =>
  (state.levelSet as LevelSetState | null) ?? null;

/** On: picking faces from none, with the deformation, animation, probe and path start off; off: the deformation back to automatic. */
export function switchLevelSet(on: boolean): Partial<FeaState> {
  return on
    ? {
        levelSet: { ...LEVEL_SET_START },
        deform: 0,
        animate: false,
        playing: false,
        probeTool: "off",
        pathStart: null,
      }
    : { levelSet: null, deform: "auto" };
}

/** A primary click on a result triangle while picking toggles its model face. */
export function levelSetClick(state: Pick<FeaState, "levelSet">, triFace: number): Partial<FeaState> | null {
  const set = levelSetOf(state);
  if (!set?.picking) return null;
  const next = toggleFace(set, triFace);
  return next === set ? null : { levelSet: next };
}

const shownJob = (s: Watched) => (s.studyId !== null ? (s.current[s.studyId] ?? null) : null);

/** What a change of the view, the shown job, field or component does to a level set that is on. */
export function levelSetFollow(before: Watched, after: Watched): Partial<FeaState> | null {
  const set = levelSetOf(after);
  if (!set) return null;
  if (after.view !== "results") return switchLevelSet(false);
  if (shownJob(after) !== shownJob(before)) return { levelSet: { ...set, faces: [], level: null } };
  if (after.field !== before.field || after.component !== before.component)
    return set.level === null ? null : { levelSet: { ...set, level: null } };
  return null;
}

/** Keeps a level set in step with the view, the shown job, field and component. */
export function startLevelSetRules(): () => void {
  return useFeaStore.subscribe((after, before) => {
    const change = levelSetFollow(before, after);
    if (change) after.set(change);
  });
}
