// Widgets no first screen shows are one chunk of their own, with the parts of the widget library
// only they use: choices, number fields, tables, disclosures, tags, file pickers, modal dialogs,
// and the bodies of menus and tooltips (their triggers are drawn on the first screen; what they
// open is not). The chunk is asked for once the frame has painted, or when one of them is first
// wanted, whichever comes first; until it came such a widget draws nothing. The kit's modules
// export them under their own names, so callers import them as any widget.
import type { ComponentType } from "react";
import { chunk, fromChunk, lazyComponent } from "./chunk";

type Widgets = typeof import("./widgets");

const widgets = chunk("the widgets", () => import("./widgets"));

/** Asks for the widgets' chunk (once; again after a failure) and answers when it came. */
export function loadWidgets(): Promise<Widgets> {
  return widgets.load();
}

/** Asks for the widgets' chunk ahead of its first use. */
export function preloadWidgets(): void {
  void widgets.load().catch(() => undefined);
}

/**
 * The widget name of the chunk, drawn where it stands once the chunk came. useWanted, a hook
 * over the widget's properties and context, says whether a widget not drawn yet needs the chunk
 * now: a closed dialog, menu or tooltip does not.
 */
export function lateWidget<K extends keyof Widgets>(
  name: K,
  useWanted: (props: Record<string, unknown>) => boolean = () => true,
): Widgets[K] {
  const late = lazyComponent(
    fromChunk(widgets, (loaded) => loaded[name] as ComponentType<Record<string, unknown>>),
    { useWanted },
  );
  late.displayName = name;
  return late as unknown as Widgets[K];
}
