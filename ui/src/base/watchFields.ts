// Following a few fields of a store: most listeners care about two or three fields,
// not about every set the store sees.

/** A store that tells its listeners the state after each set and the state before it (zustand's shape). */
export interface Watchable<S> {
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

/** A field of the state by name, or a value read from it (a nested field, a derived flag). */
export type WatchedField<S> = keyof S | ((state: S) => unknown);

function read<S>(field: WatchedField<S>, state: S): unknown {
  return typeof field === "function" ? field(state) : state[field];
}

/**
 * Calls `onChange` once after every set in which at least one of `fields` changed
 * (compared by identity), with the state after and before that set; never for the
 * state the store has now. Returns the unsubscribe.
 */
export function watchFields<S>(
  store: Watchable<S>,
  fields: readonly WatchedField<NoInfer<S>>[],
  onChange: (state: S, previous: S) => void,
): () => void {
  return store.subscribe((state, previous) => {
    if (fields.some((field) => read(field, state) !== read(field, previous))) onChange(state, previous);
  });
}
