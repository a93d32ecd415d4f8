// How a typed field of the print panels ends an edit: Enter or leaving it
// commits a changed text, Escape puts the shown value back.
export type FieldEvent = "enter" | "blur" | "escape";
export type FieldOutcome = { commit: string } | { restore: string } | null;

export function fieldOutcome(event: FieldEvent, draft: string, shown: string): FieldOutcome {
  if (event === "escape") return draft !== shown ? { restore: shown } : null;
  return draft !== shown ? { commit: draft } : null;
}
