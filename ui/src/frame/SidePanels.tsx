// Open side panels stack at the right in a fixed order.
import { useShallow } from "zustand/react/shallow";
import { useMainStore, useFrameStore } from "../store";
import { Slot, type SlotName } from "../registry/slots";
import { ErrorBoundary } from "../ui/ErrorBoundary";

const ORDER: [SlotName, "review" | "versions" | "notes" | "assistant" | "optimisation" | "plugins"][] = [
  ["panel.changeSets", "review"],
  ["panel.notes", "notes"],
  ["panel.assistant", "assistant"],
  ["panel.versions", "versions"],
  ["panel.optimisation", "optimisation"],
  ["panel.plugins", "plugins"],
];

export function SidePanels() {
  const reviewOpen = useMainStore((s) => s.reviewOpen);
  const panels = useFrameStore(useShallow((s) => s.panels));
  const open = ORDER.filter(([, id]) => (id === "review" ? reviewOpen : panels[id]));
  if (open.length === 0) return null;
  return (
    <div className="flex shrink-0" data-testid="side-panels">
      {open.map(([slot]) => (
        // A panel that fails to draw at all shows why in its place; the others and the view stay.
        <ErrorBoundary key={slot} what="The panel">
          <Slot name={slot} />
        </ErrorBoundary>
      ))}
    </div>
  );
}
