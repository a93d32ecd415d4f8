import { useEffect, useState } from "react";
import { registryState } from "../selection/inputRegistry";

/** The face a result list has chosen, drawn emphasised in the viewport until another is chosen or the panel closes. */
export function useChosenFace(faces: Record<string, unknown>[]) {
  const [chosen, setChosen] = useState<number | null>(null);
  useEffect(() => {
    const f = chosen === null ? null : faces[chosen];
    registryState().setExtra(
      "inspect",
      f
        ? [{ refs: [{ bodyId: String(f.body), kind: "face", name: String(f.face) }], style: "emphasis" }]
        : null,
    );
  }, [chosen, faces]);
  useEffect(() => () => registryState().setExtra("inspect", null), []);
  return [chosen, setChosen] as const;
}
