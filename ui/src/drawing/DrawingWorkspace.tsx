// The Drawing workspace over the viewport's region: the drawings panel on the
// left and the sheet editor beside it. The viewport stays mounted beneath, so
// going back to a model workspace costs no reload. The ribbon's two choices
// (base view orientation, dimension type) live here too.
import { useMainStore } from "../store";
import { Choice } from "../ui/plainFields";
import { DIMENSION_TYPES, DRAWING_TEXTS, ORIENTATIONS } from "./drawingModel";
import { drawingState, useDrawingStore } from "./drawingStore";
import { DrawingsPanel } from "./DrawingsPanel";
import { SheetDialog } from "./SheetDialog";
import { SheetEditor } from "./SheetEditor";

export function DrawingWorkspace() {
  const shown = useMainStore((s) => s.workspace === "Drawing" && s.docId !== null);
  if (!shown) return null;
  return (
    <div
      role="region"
      aria-label={DRAWING_TEXTS.workspace}
      data-testid="drawing-workspace"
      className="absolute inset-0 z-20 flex bg-bg"
    >
      <DrawingsPanel />
      <SheetEditor />
      <SheetDialog />
    </div>
  );
}

const Caption = ({ text, children }: { text: string; children: React.ReactNode }) => (
  <label className="flex flex-col justify-center gap-0.5 px-1">
    <span className="zorvi-caption text-fg-subtle">{text}</span>
    {children}
  </label>
);

export function OrientationChoice() {
  const orientation = useDrawingStore((s) => s.orientation);
  return (
    <Caption text="Orientation">
      <Choice
        label="Base view orientation"
        className="h-6 text-xs"
        value={orientation}
        options={ORIENTATIONS.map((o) => [o, o] as const)}
        onChange={(value) => drawingState().set({ orientation: value })}
      />
    </Caption>
  );
}

export function DimensionTypeChoice() {
  const type = useDrawingStore((s) => s.dimType);
  return (
    <Caption text="Type">
      <Choice
        label="Dimension type"
        className="h-6 text-xs"
        value={type}
        options={DIMENSION_TYPES}
        onChange={(value) => drawingState().set({ dimType: value })}
      />
    </Caption>
  );
}
