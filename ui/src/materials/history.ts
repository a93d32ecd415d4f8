/** Undo and redo of an editor's draft: snapshots, at most a hundred steps back. */
export const HISTORY_STEPS = 100;

export interface DraftHistory<T> {
  past: T[];
  present: T;
  future: T[];
}

export const startHistory = <T>(present: T): DraftHistory<T> => ({ past: [], present, future: [] });

export function edit<T>(history: DraftHistory<T>, next: T): DraftHistory<T> {
  if (next === history.present) return history;
  return { past: [...history.past, history.present].slice(-HISTORY_STEPS), present: next, future: [] };
}

export function undo<T>(history: DraftHistory<T>): DraftHistory<T> {
  if (history.past.length === 0) return history;
  return {
    past: history.past.slice(0, -1),
    present: history.past[history.past.length - 1],
    future: [history.present, ...history.future],
  };
}

export function redo<T>(history: DraftHistory<T>): DraftHistory<T> {
  if (history.future.length === 0) return history;
  return {
    past: [...history.past, history.present],
    present: history.future[0],
    future: history.future.slice(1),
  };
}
