// The "Failed on" box: what the backend could not do to which face or edge,
// with the limit it found and a button that writes that limit into the
// input it names. Its references are highlighted in the viewport.

import { useEffect, useMemo, useState } from "react";
import { topologyCodec, registryState, meshIndex, type PickRef } from "../selection";
import { useMainStore } from "../store";
import type { OpError, TopoRef } from "../schema";
import { Button } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import type { Path } from "../forms/paths";
import {
  attemptNames,
  DIALOG_TEXTS,
  limitText,
  problemBox,
  problemLine,
  problemTitle,
  ROOT_PATH,
  type Problem,
} from "./logic";

/** The highlight layer of the hovered problem's references. */
export const PROBLEMS_LAYER = "feature-problems";
const ALL_PROBLEMS_LAYER = "feature-problems-all";

function refsOf(problem: Problem, index: ReturnType<typeof meshIndex>): PickRef[] {
  const ref = problem.ref;
  if (typeof ref.feature_id !== "string" || typeof ref.role !== "string" || typeof ref.kind !== "string")
    return [];
  return topologyCodec.toRefs(ref as unknown as TopoRef, index);
}

export function ProblemsBox({
  errors,
  onUse,
}: {
  errors: OpError[];
  onUse: (path: Path, text: string) => void;
}) {
  const box = useMemo(() => problemBox(errors), [errors]);
  const mesh = useMainStore((s) => s.qovr ?? s.mesh);
  const index = meshIndex(mesh);
  const [hovered, setHovered] = useState<number | null>(null);

  useEffect(() => {
    if (!box) return;
    const all = box.problems.flatMap((p) => refsOf(p, index));
    registryState().setExtra(ALL_PROBLEMS_LAYER, all.length > 0 ? [{ refs: all, style: "highlight" }] : null);
    return () => registryState().setExtra(ALL_PROBLEMS_LAYER, null);
  }, [box, index]);

  useEffect(() => {
    const problem = box && hovered !== null ? box.problems[hovered] : undefined;
    const refs = problem ? refsOf(problem, index) : [];
    registryState().setExtra(PROBLEMS_LAYER, refs.length > 0 ? [{ refs, style: "emphasis" }] : null);
    return () => registryState().setExtra(PROBLEMS_LAYER, null);
  }, [box, hovered, index]);

  if (!box) return null;
  return (
    <NoteBanner intent="danger" title={DIALOG_TEXTS.failedOn}>
      <ul className="flex flex-col gap-1.5">
        {box.problems.map((problem, i) => {
          const limit = limitText(problem);
          return (
            <li
              key={i}
              title={problemTitle(problem)}
              onPointerEnter={() => setHovered(i)}
              onPointerLeave={() => setHovered(null)}
            >
              <div className="text-fg">{String(problem.ref.role ?? "")}</div>
              <div>{problemLine(problem)}</div>
              {limit !== null && problem.limitInput ? (
                <Button
                  intent="outline"
                  size="xs"
                  onPress={() => onUse([...ROOT_PATH, ...problem.limitInput!], limit)}
                >
                  {DIALOG_TEXTS.limitButton(limit)}
                </Button>
              ) : null}
            </li>
          );
        })}
      </ul>
      {box.attempts.length > 0 ? <div>{DIALOG_TEXTS.tried(attemptNames(box.attempts))}</div> : null}
    </NoteBanner>
  );
}
