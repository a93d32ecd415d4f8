// Notifications for a part whose listener comes with a chunk loaded later: from the session's
// start they are held in the order they came, and handed to the listener as it starts, so none
// is lost while the chunk loads.

/** The part of the session's client a listener takes notifications from. */
export interface NotificationSource {
  on(method: string, listener: (params: unknown) => void): () => void;
}

/** How many notifications are held at most: past it (a chunk that never came) the oldest go. */
export const HELD_MAX = 10_000;

export interface HeldNotifications {
  /**
   * Starts the listener over a source that hands it the held notifications, then the later
   * ones; answers the listener's stop.
   */
  release(start: (source: NotificationSource) => () => void): () => void;
  /** Stops holding and listening; what is held is dropped. */
  stop(): void;
}

export function heldNotifications(client: NotificationSource, methods: readonly string[]): HeldNotifications {
  const held: [string, unknown][] = [];
  const listeners = new Map<string, Set<(params: unknown) => void>>();
  let live = false;
  const hand = (method: string, params: unknown) => {
    for (const listener of [...(listeners.get(method) ?? [])]) listener(params);
  };
  const offs = methods.map((method) =>
    client.on(method, (params) => {
      if (live) hand(method, params);
      else if (held.push([method, params]) > HELD_MAX) held.shift();
    }),
  );
  const source: NotificationSource = {
    on(method, listener) {
      if (!methods.includes(method)) return client.on(method, listener);
      const set = listeners.get(method) ?? new Set();
      listeners.set(method, set);
      set.add(listener);
      return () => set.delete(listener);
    },
  };
  return {
    release(start) {
      const stop = start(source);
      live = true;
      for (const [method, params] of held.splice(0)) hand(method, params);
      return stop;
    },
    stop() {
      for (const off of offs) off();
      held.length = 0;
      listeners.clear();
    },
  };
}
