// The header's notes toggle: how many notes are open, and a badge that warns
// when one of them lost its anchor.
import { useMemo } from "react";
import { useFrameStore, useMainStore } from "../store";
import { CommandToggle } from "../ui/CommandControls";
import { Badge } from "../ui/Feedback";
import { noteCounts, NOTE_TEXTS, readThreads } from "./noteRules";

export function NotesToggle() {
  const comments = useMainStore((s) => s.document?.comments);
  const open = useFrameStore((s) => s.panels.notes);
  const counts = useMemo(() => noteCounts(readThreads(comments)), [comments]);
  // The count is in the toggle's name; the badge only shows it.
  return (
    <span className="relative inline-flex">
      <CommandToggle
        id="panel.notes"
        selected={open}
        label={NOTE_TEXTS.toggle(counts.open)}
        tip={NOTE_TEXTS.toggleHint}
      />
      {counts.open > 0 ? (
        <Badge
          intent={counts.lost > 0 ? "warning" : "ai"}
          className="pointer-events-none absolute -top-1 -right-1 px-1 py-0 text-[9px] leading-3"
        >
          {counts.open}
        </Badge>
      ) : null}
    </span>
  );
}
