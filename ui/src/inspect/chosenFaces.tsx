// The faces a result lists, and the one of them drawn emphasised.
import { useEffect, useState, type ReactNode } from "react";
import { registryState } from "../selection";
import { Button } from "../ui/Button";
import { Heading } from "./parts";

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

/** The faces of a result as buttons: hovering chooses one, pressing the chosen one lets it go. */
export function ChosenFaceList({
  title,
  faces,
  chosen,
  onChoose,
  text,
}: {
  title: string;
  faces: Record<string, unknown>[];
  chosen: number | null;
  onChoose: (index: number | null) => void;
  text: (face: Record<string, unknown>) => ReactNode;
}) {
  return (
    <>
      <Heading>{title}</Heading>
      <ul className="flex flex-col">
        {faces.map((f, i) => (
          <li key={i}>
            <Button
              size="xs"
              intent={chosen === i ? "secondary" : "ghost"}
              onPress={() => onChoose(chosen === i ? null : i)}
              onHoverStart={() => onChoose(i)}
            >
              {text(f)}
            </Button>
          </li>
        ))}
      </ul>
    </>
  );
}
