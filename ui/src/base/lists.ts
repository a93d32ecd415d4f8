// Lists the user rearranges by dragging: document tabs and report tabs.

/** The list with the first item `pick` accepts moved to `index`, kept within the list; null when none matches. */
export function movedTo<T>(items: readonly T[], pick: (item: T) => boolean, index: number): T[] | null {
  const from = items.findIndex(pick);
  if (from < 0) return null;
  const moved = [...items];
  const [item] = moved.splice(from, 1);
  moved.splice(Math.max(0, Math.min(index, moved.length)), 0, item);
  return moved;
}
