// Commands whose action belongs to a part of the page that is not built yet.
// They show and can be pressed; until that part provides the action
// (`implement`), pressing one says plainly that the tool is not there yet.
import { mainState } from "../store";
import { implementation } from "./commands";
import { labelOf, type Command } from "./commandTypes";

export const notAvailable = (label: string) => label + " is not available yet";

/** Runs the provided action, or the fallback, or says the tool is not available yet. */
export function runOrReport(id: string, label: () => string, fallback?: () => unknown): () => unknown {
  return () => {
    const run = implementation(id) ?? fallback;
    if (run) return run();
    mainState().toast("info", notAvailable(label()));
  };
}

/** A record whose action is provided later; until then it reports that it is not available. */
export function placeholder<T extends Omit<Command, "run">>(
  record: T,
  fallback?: () => unknown,
): T & Command {
  return {
    ...record,
    run: runOrReport(record.id, () => labelOf(record), fallback),
    ...(fallback ? {} : { later: "part" as const }),
  };
}
