// Whether the user is in the middle of something: a feature dialog open, a
// sketch being edited, or typing in a text field within the last 2,5 s (Enter
// without Shift ends typing). Things the backend or the assistant bring in
// (a new report, a document to show) wait or stay behind while it holds.

import { frameState, mainState } from "../store";
import { isTextField, type ElementLike } from "./keyboard";

export const TYPING_WINDOW_MS = 2_500;

export interface TypedKey {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

/** When the user last typed into a text field. */
export class TypingClock {
  private typedAt = Number.NEGATIVE_INFINITY;

  note(key: TypedKey, inTextField: boolean, now: number): void {
    if (!inTextField) return;
    if (key.key === "Enter" && !key.shiftKey) {
      this.typedAt = Number.NEGATIVE_INFINITY;
      return;
    }
    const character = key.key.length === 1 && !key.ctrlKey && !key.metaKey;
    if (character || key.key === "Backspace" || key.key === "Delete") this.typedAt = now;
  }

  typing(focusInTextField: boolean, now: number): boolean {
    return focusInTextField && now - this.typedAt < TYPING_WINDOW_MS;
  }
}

const clock = new TypingClock();
let watching = false;

/** Notes every key typed into a text field of the page; once per page. */
export function watchTyping(root: Document): () => void {
  if (watching) return () => {};
  watching = true;
  const onKey = (event: KeyboardEvent) =>
    clock.note(event, isTextField(event.target as ElementLike | null), performance.now());
  root.addEventListener("keydown", onKey, true);
  return () => {
    root.removeEventListener("keydown", onKey, true);
    watching = false;
  };
}

function focusInTextField(): boolean {
  return typeof document !== "undefined" && isTextField(document.activeElement as ElementLike | null);
}

export function isUserBusy(now: number = performance.now()): boolean {
  return (
    mainState().dialog?.kind === "feature" ||
    frameState().sketchEditing ||
    clock.typing(focusInTextField(), now)
  );
}
