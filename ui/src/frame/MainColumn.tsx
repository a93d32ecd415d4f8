// The main column: document tabs, the viewport region with its overlays and
// the dialogs drawn over the model, then the timeline and the report pane.
import { memo, useLayoutEffect, useRef } from "react";
import { useMainStore, type DialogKind } from "../store";
import { Separator } from "../ui/Feedback";
import { dialogSlot, Slot } from "../registry/slots";
import { setPanelArea } from "../ui/floatingPanels";

/** Dialog kinds drawn inside the viewport region; the others stand over the whole frame. */
export const VIEWPORT_DIALOGS: readonly DialogKind[] = ["feature", "occurrence", "saveFamily", "fasteners"];

/** One dialog per request identity: a new identity starts a fresh dialog. */
export function dialogIdentity(dialog: Record<string, unknown> | null): string | null {
  if (!dialog) return null;
  if (dialog.kind !== "feature") return String(dialog.kind);
  return dialog.mode === "edit" ? "e:" + String(dialog.featureId) : "c:" + String(dialog.featureType);
}

function ViewportDialog() {
  const dialog = useMainStore((s) => s.dialog);
  if (!dialog || !VIEWPORT_DIALOGS.includes(dialog.kind)) return null;
  return (
    <div
      key={dialogIdentity(dialog)}
      data-testid={dialog.kind === "feature" ? "feature-dialog-slot" : "dialog-slot"}
      data-kind={dialog.kind}
      data-feature-type={typeof dialog.featureType === "string" ? dialog.featureType : undefined}
      className="contents"
    >
      <Slot name={dialogSlot(dialog.kind)} />
    </div>
  );
}

// What the column holds follows its own stores: a change of the connection or of the shown
// document redraws the column's attributes, not every part in it.
const MainColumnBody = memo(function MainColumnBody() {
  // Floating panels stand in the viewport region, wherever they are mounted: never over the
  // header, the ribbon or the timeline.
  const region = useRef<HTMLElement>(null);
  useLayoutEffect(() => setPanelArea(() => region.current), []);
  return (
    <>
      <Slot name="tabs" />
      {/* The report pane lies over the view and the timeline while a report is in front. */}
      <div className="relative flex min-h-0 flex-1 flex-col">
        <section
          ref={region}
          aria-label="Viewport"
          id="viewport-region"
          className="relative min-h-0 flex-1 overflow-hidden"
          style={{ background: "var(--cad-viewport-bg)" }}
        >
          <Slot name="viewport" />
          <Slot name="viewportOverlays" />
          <ViewportDialog />
        </section>
        <Separator />
        <Slot name="timeline" />
        <Slot name="reportPane" />
      </div>
    </>
  );
});

export function MainColumn() {
  // The connection and the shown document, for tests and tools that watch the page.
  const connection = useMainStore((s) => s.connection);
  const docId = useMainStore((s) => s.docId);
  return (
    <main data-connection={connection} data-doc={docId ?? ""} className="flex min-w-0 flex-1 flex-col">
      <MainColumnBody />
    </main>
  );
}
