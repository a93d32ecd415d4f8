// The sketcher's floating panels over the viewport: Create Sketch while a plane is picked,
// and the sketch status (degrees of freedom, the state, the prompt and the tool options)
// while a sketch is open.

import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { sketchSession, STANDARD_PLANES } from "./sketchSession";
import { toggleListed } from "./solveStatus";
import { StatusDetails } from "./StatusDetails";
import { useSketchStore, type SketchStore, type SolveStatusRecord } from "./store";
import type { SketchRecord } from "./sketchRecord";
import { useSelectionStore } from "../selection";

export const PANEL_TEXTS = {
  createTitle: "Create Sketch",
  createHint: "Click an origin plane in the view, or select a planar face.",
  selectedFace: "Selected face",
  cancel: "Cancel",
  status: "Sketch status",
  readOnly: "Read-only: drawn by the assistant on its branch",
} as const;

const STATE_TEXT: Record<string, string> = {
  well_constrained: "Fully constrained",
  fully_constrained: "Fully constrained",
  under_constrained: "Under constrained",
  over_constrained: "Redundant constraints",
  conflicting: "Conflicting constraints",
  failed: "Solve failed",
  unsolved: "Not solved",
};

/** The status panel's state text: conflicts first, else by the solve kind. */
export function stateText(status: SolveStatusRecord | null, record: SketchRecord | null): string {
  const conflicts = status?.conflicting ?? record?.solve?.conflicting ?? [];
  if (conflicts.length > 0) return STATE_TEXT.conflicting;
  const kind = status?.kind ?? record?.solve?.state ?? "unsolved";
  return STATE_TEXT[kind] ?? kind;
}

export function CreateSketchPanel() {
  const picking = useSketchStore((s) => s.planePick);
  // Re-render on selection changes so "Selected face" follows them.
  useSelectionStore((s) => s.selection);
  if (!picking) return null;
  const face = sketchSession.selectedFacePlane();
  return (
    <FloatingPanel
      title={PANEL_TEXTS.createTitle}
      layoutKey="sketch.create"
      placement="top-left"
      onClose={() => sketchSession.cancelCreate()}
      testId="create-sketch"
    >
      <p className="mb-2 text-sm">{PANEL_TEXTS.createHint}</p>
      <div className="flex flex-wrap gap-1">
        {STANDARD_PLANES.map((name) => (
          <Button
            key={name}
            size="sm"
            intent="secondary"
            onPress={() => void sketchSession.createOnStandard(name)}
          >
            {name}
          </Button>
        ))}
        <Button
          size="sm"
          intent="secondary"
          isDisabled={face === null}
          onPress={() => face && void sketchSession.createOn(face)}
        >
          {PANEL_TEXTS.selectedFace}
        </Button>
        <Button size="sm" intent="ghost" onPress={() => sketchSession.cancelCreate()}>
          {PANEL_TEXTS.cancel}
        </Button>
      </div>
    </FloatingPanel>
  );
}

export function SketchStatusPanel() {
  const s = useSketchStore();
  useMainStore((m) => m.document);
  return s.sketchId === null ? null : <SketchStatus s={s} sketchId={s.sketchId} />;
}

/** The status panel of the open sketch, drawn from the sketch store's state. */
export function SketchStatus({ s, sketchId }: { s: SketchStore; sketchId: string }) {
  const record = sketchSession.liveSketch();
  const name = sketchSession.feature(sketchId)?.name ?? sketchId;
  const dof = s.status?.dof ?? record?.solve?.dof ?? null;
  const conflicts = (s.status?.conflicting ?? record?.solve?.conflicting ?? []).length;
  const redundant = (s.status?.redundant ?? []).length;
  const tone = conflicts > 0 ? "danger" : redundant > 0 ? "warning" : dof === 0 ? "success" : "neutral";
  return (
    <FloatingPanel
      title={name}
      label={PANEL_TEXTS.status}
      layoutKey="sketch.status"
      placement="bottom-left"
      testId="sketch-status"
    >
      <div className="flex flex-col gap-1 text-sm">
        <div className="flex items-center gap-2">
          <span className="sketch-dof" data-tone={tone} data-testid="sketch-dof">
            {"DOF " + (dof ?? "?")}
          </span>
          <span data-testid="sketch-state">{stateText(s.status, record)}</span>
        </div>
        {s.readOnly ? <p>{PANEL_TEXTS.readOnly}</p> : null}
        <StatusDetails
          sketch={record}
          conflicting={s.status?.conflicting ?? record?.solve?.conflicting ?? []}
          redundant={s.status?.redundant ?? []}
          unsupported={s.status?.unsupported ?? {}}
          highlight={s.highlight}
          dragSamples={s.dragStats.samples}
          onToggle={(id) => s.set((st) => toggleListed(st.highlight, id))}
        />
        {s.autoDims ? (
          <div className="flex flex-wrap items-center gap-1">
            <span>
              {s.autoDims.dims.length +
                (s.autoDims.dims.length === 1 ? " suggested dimension" : " suggested dimensions") +
                (s.autoDims.remaining > 0
                  ? " (" + s.autoDims.remaining + " DOF left: no dimension type)"
                  : "")}
            </span>
            <Button size="xs" intent="primary" onPress={() => void sketchSession.applyAutoDimensions()}>
              Apply
            </Button>
            <Button size="xs" intent="ghost" onPress={() => s.set({ autoDims: null })}>
              Dismiss
            </Button>
          </div>
        ) : null}
        {s.prompt ? <p data-testid="sketch-prompt">{s.prompt}</p> : null}
        {s.tool === "polygon" ? (
          <label className="flex items-center gap-2">
            Sides
            <input
              aria-label="Polygon sides"
              type="number"
              min={3}
              max={64}
              value={s.polygonSides}
              className="w-16 rounded border border-hairline bg-field px-1"
              onChange={(e) => {
                const n = Math.round(Number(e.target.value));
                if (Number.isFinite(n)) s.set({ polygonSides: Math.min(64, Math.max(3, n)) });
              }}
            />
          </label>
        ) : null}
        {s.tool === "conic" ? (
          <label className="flex items-center gap-2">
            Rho
            <input
              aria-label="Conic rho"
              type="number"
              min={0.01}
              max={0.99}
              step={0.01}
              value={s.conicRho}
              className="w-16 rounded border border-hairline bg-field px-1"
              onChange={(e) => {
                const rho = Number(e.target.value);
                if (Number.isFinite(rho)) s.set({ conicRho: Math.min(0.99, Math.max(0.01, rho)) });
              }}
            />
          </label>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
