// The modify tools' inputs over the viewport: the floating panel of the mirror, Move/Copy,
// pattern and include tools, and the inline value box beside a fillet or chamfer corner, the
// chain being offset or the text being placed.

import { useMainStore } from "../../store";
import { currentViewport, useFrameFollow } from "../../viewport";
import type { Vec2 } from "../geometry";
import { overlayCamera } from "../overlayModel";
import { screenMap } from "../screenMap";
import { sketchSession } from "../sketchSession";
import { useSketchStore } from "../store";
import type { ModifyEdit } from "./modifier";
import { ModifyPanel } from "./ModifyPanel";
import { ModifyValueBox, valueBoxFields } from "./ModifyValueBox";

/** Where the value box hangs: the corner, the offset chain's pick point or the text placement. */
export function valueBoxAnchor(edit: ModifyEdit): Vec2 | null {
  if (valueBoxFields(edit.tool).length === 0) return null;
  switch (edit.tool) {
    case "offset":
      return edit.ids.length > 0 ? edit.at : null;
    case "fillet":
    case "chamfer":
      return edit.pointId !== null || edit.curves.length === 2 ? edit.at : null;
    case "text":
      return edit.at;
    default:
      return null;
  }
}

/** The sketch point in overlay pixels, as the overlay last drew it. */
function toOverlay(p: Vec2): Vec2 | null {
  const viewport = currentViewport();
  const frame = sketchSession.frame();
  if (!viewport || !frame) return null;
  const map = screenMap(frame, overlayCamera(viewport, viewport.canvas.getBoundingClientRect()));
  return map ? map.toScreen(p) : null;
}

export function ModifyTools() {
  // The panel and the value box read the session as it is now: re-render with every change of
  // the store.
  const s = useSketchStore();
  const edit = s.edit as ModifyEdit | null;
  const selected = s.selection.length;
  useMainStore((m) => m.document);
  // Redrawn with the viewport, so the value box stays beside its anchor while the view moves.
  useFrameFollow(currentViewport(), edit !== null);
  const modify = sketchSession.modify;
  if (!edit || !modify.active()) return null;
  const scope = modify.scope();
  const anchor = valueBoxAnchor(edit);
  const at = anchor ? toOverlay(anchor) : null;
  return (
    <>
      <ModifyPanel
        edit={edit}
        scope={scope}
        selected={selected}
        candidates={modify.candidates()}
        onEdit={(patch) => modify.setEdit(patch)}
        onEnter={() => void modify.enter()}
        onCancel={() => sketchSession.setTool("select")}
        onOk={() => void modify.ok()}
        onAllCurves={() => modify.pickAllCurves()}
      />
      {at ? (
        <ModifyValueBox
          edit={edit}
          at={[Math.round(at[0]), Math.round(at[1])]}
          scope={scope}
          onEdit={(patch) => modify.setEdit(patch)}
          onEnter={() => void modify.enter()}
          onEscape={() => sketchSession.escape()}
        />
      ) : null}
    </>
  );
}
