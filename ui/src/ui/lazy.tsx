// The page's one seam for code loaded on first use. A workspace's panels, dialogs, overlays
// and the modules behind its actions are chunks of their own: the records the first screen
// shows (ribbon labels, icons, shortcuts, enabled rules) and the small stores they read stay
// in the entry, and what they open or run comes through `lazyComponent` and `lazyAction`.
// A chunk is asked for once; while it loads a panel shows its frame with a spinner and
// actions wait in order, so no click is lost; a chunk that fails to load is told in a toast
// and asked for again on the next use.
import type { ComponentType } from "react";
import { LAZY_TEXTS, lazyComponent, type Chunk } from "./chunk";
import { command } from "../registry/commands";
import { labelOf } from "../registry/commandTypes";
import { ErrorAlert, Spinner } from "./Feedback";
import { SidePanel, type SidePanelProps } from "./SidePanel";

export { callsOn, chunk, fromChunk, lazyComponent, LAZY_TEXTS, type Chunk, type LazyOptions } from "./chunk";

/**
 * An action of a chunk's module: calls made while it loads run in their order once it came; after
 * a failed load (toasted by the chunk) the call answers undefined and the next one asks again.
 */
export function lazyAction<M, A extends unknown[], R>(
  from: Chunk<M>,
  pick: (module: M) => (...args: A) => R,
): (...args: A) => Promise<Awaited<R> | undefined> {
  let queue: Promise<unknown> = Promise.resolve();
  return (...args: A) => {
    const loaded = from.load();
    const run: Promise<Awaited<R> | undefined> = queue.then(() =>
      loaded.then(
        async (module): Promise<Awaited<R>> => await pick(module)(...args),
        () => undefined,
      ),
    );
    queue = run.catch(() => undefined);
    return run;
  };
}

/**
 * A feed of a chunk's module (something that follows the stores while it runs), started once
 * `wanted` first holds and running from then on: until then it would draw nothing. `subscribe`
 * tells of changes that may make it wanted; a failed load (toasted by the chunk) is asked for
 * again only when it becomes wanted anew. The returned function stops the feed, or keeps one
 * still loading from starting.
 */
export function lazyFeed<M>(
  from: Chunk<M>,
  {
    wanted,
    subscribe,
    start,
  }: {
    wanted: () => boolean;
    subscribe: (listener: () => void) => () => void;
    start: (module: M) => () => void;
  },
): () => void {
  let stop: (() => void) | null = null;
  let ended = false;
  let was = false;
  const check = () => {
    const now = wanted();
    const rose = now && !was;
    was = now;
    if (!rose || stop !== null) return;
    from.load().then(
      (module) => {
        if (!ended && stop === null) stop = start(module);
      },
      () => undefined,
    );
  };
  const unsubscribe = subscribe(check);
  check();
  return () => {
    ended = true;
    unsubscribe();
    stop?.();
  };
}

/** A loading panel's body: a spinner, or the failure once its chunk did not load. */
export function LoadingBody({ what, failure }: { what: string; failure: string | null }) {
  if (failure !== null) return <ErrorAlert className="m-3">{LAZY_TEXTS.failed(what, failure)}</ErrorAlert>;
  return (
    <div className="flex items-center gap-2 p-3 text-xs text-fg-muted" role="status">
      <Spinner label={LAZY_TEXTS.loading(what)} />
      {LAZY_TEXTS.loading(what)}
    </div>
  );
}

/**
 * A side panel from a chunk: until it came, the panel's frame with a spinner or the failure. The
 * label may be read when drawn, from the record of the command that opens the panel.
 */
export function lazySidePanel(
  from: Chunk<ComponentType>,
  {
    label,
    ...frame
  }: Omit<SidePanelProps, "title" | "children" | "label"> & { label: string | { command: string } },
): ComponentType {
  return lazyComponent(from, {
    placeholder: (_props, { failure }) => {
      const record = typeof label === "string" ? undefined : command(label.command);
      const text = typeof label === "string" ? label : record ? labelOf(record) : from.what;
      return (
        <SidePanel {...frame} label={text} title={<span className="zorvi-title">{text}</span>}>
          <LoadingBody what={from.what} failure={failure} />
        </SidePanel>
      );
    },
  });
}

/** A dialog slot's component from a chunk: the slot draws it only while its dialog is asked for. */
export function lazyDialog<P extends object>(from: Chunk<ComponentType<P>>): ComponentType<P> {
  return lazyOverlay(from, () => true);
}

/**
 * An overlay or dialog from a chunk, loaded when useWanted first says it is wanted: until it
 * came, a card with a spinner (or the failure) where dialogs stand.
 */
export function lazyOverlay<P extends object>(
  from: Chunk<ComponentType<P>>,
  useWanted: () => boolean,
  { card = true }: { card?: boolean } = {},
): ComponentType<P> {
  return lazyComponent(from, {
    useWanted,
    placeholder: card
      ? (_props, { failure }) => (
          <div className="pointer-events-auto fixed top-16 left-1/2 z-50 -translate-x-1/2 rounded-lg border border-hairline bg-surface shadow-lg">
            <LoadingBody what={from.what} failure={failure} />
          </div>
        )
      : undefined,
  });
}
