/** The material chooser of the body and component menus: a small card where the menu stood. */
import { useEffect, useRef } from "react";
import { create } from "zustand";
import { assignMaterial, loadRows, type MaterialBackend } from "./actions";
import { MaterialChooser } from "./chips";
import { materialOfBodies } from "./bodyMaterials";
import { useMaterialStore, type BodyMaterials } from "./materialStore";
import { targetLabel, type MaterialTarget } from "./targets";

interface ChooserRequest {
  target: Extract<MaterialTarget, { kind: "bodies" }>;
  x: number;
  y: number;
}

export const useChooser = create<{ request: ChooserRequest | null }>()(() => ({ request: null }));

export function openChooser(request: ChooserRequest): void {
  useChooser.setState({ request });
}

const close = () => useChooser.setState({ request: null });

function defaultDesignation(answer: BodyMaterials | null): string | undefined {
  const found = answer?.default;
  if (typeof found === "object" && found !== null) return found.full_designation ?? found.name;
  if (typeof found === "string" && answer && Object.hasOwn(answer.materials ?? {}, found)) {
    return answer.materials[found].full_designation ?? answer.materials[found].name;
  }
  return undefined;
}

export function ChooserPopup({ backend }: { backend: MaterialBackend }) {
  const request = useChooser((s) => s.request);
  const rows = useMaterialStore((s) => s.rows);
  const answer = useMaterialStore((s) => s.bodyMaterials);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!request) return;
    void loadRows(backend);
    box.current?.querySelector("input")?.focus();
    const away = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) close();
    };
    const escape = (event: KeyboardEvent) => event.key === "Escape" && close();
    window.addEventListener("pointerdown", away, true);
    window.addEventListener("keydown", escape, true);
    return () => {
      window.removeEventListener("pointerdown", away, true);
      window.removeEventListener("keydown", escape, true);
    };
  }, [request, backend]);
  if (!request) return null;
  const found = materialOfBodies(
    answer,
    request.target.bodies.map((b) => b.id),
  );
  return (
    <div
      ref={box}
      role="dialog"
      aria-label={"Material of " + targetLabel(request.target)}
      className="fixed z-50 w-80 rounded-surface bg-card p-2 text-fg shadow-overlay"
      style={{
        left: Math.min(request.x, window.innerWidth - 330),
        top: Math.min(request.y, window.innerHeight - 330),
      }}
    >
      <MaterialChooser
        rows={rows}
        value={found.id}
        mixed={found.kind === "mixed"}
        defaultDesignation={defaultDesignation(answer)}
        onChoose={(id) => {
          close();
          void assignMaterial(backend, request.target, id);
        }}
      />
    </div>
  );
}
