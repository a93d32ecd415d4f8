// The one table of commands. Families register their records here; commands
// whose action belongs to a later part of the page (files, parameters, the
// sketcher) are registered with that part's `implement` call and stay
// disabled until then.
import type { Command, KeyBinding } from "./commandTypes";

const commands = new Map<string, Command>();
const implementations = new Map<string, () => unknown>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version++;
  for (const listener of [...listeners]) listener();
}

export function registerCommands(records: readonly Command[]): void {
  for (const record of records) commands.set(record.id, record);
  changed();
}

export function command(id: string): Command | undefined {
  return commands.get(id);
}

export function allCommands(): Command[] {
  return [...commands.values()];
}

/** Every key binding with the command it runs, in registration order. */
export function keyBindings(): { id: string; binding: KeyBinding }[] {
  return allCommands().flatMap((c) => (c.keys ?? []).map((binding) => ({ id: c.id, binding })));
}

export function isEnabled(id: string): boolean {
  const record = commands.get(id);
  if (!record) return false;
  try {
    return record.enabled ? record.enabled() : true;
  } catch {
    return false;
  }
}

/** Runs a command when it exists and is enabled; answers whether it ran. */
export function runCommand(id: string): boolean {
  const record = commands.get(id);
  if (!record || !isEnabled(id)) return false;
  void Promise.resolve()
    .then(() => record.run())
    .catch((error: unknown) => console.error(id + " failed", error));
  return true;
}

/** Provides the action of a command whose record names no action of its own. */
export function implement(id: string, run: () => unknown): () => void {
  implementations.set(id, run);
  changed();
  return () => {
    if (implementations.get(id) === run) implementations.delete(id);
    changed();
  };
}

export function implementation(id: string): (() => unknown) | undefined {
  return implementations.get(id);
}

/** A record whose action is provided later through `implement`. */
export function provided(record: Omit<Command, "run">, enabled?: () => boolean): Command {
  return {
    ...record,
    enabled: () => implementations.has(record.id) && (enabled ? enabled() : true),
    run: () => implementations.get(record.id)?.(),
  };
}

/** For React: re-render when commands or implementations change. */
export function subscribeCommands(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function commandsVersion(): number {
  return version;
}
