// The one table of commands. Families register their records here, each with
// its action where the family can import the module that owns it. A record
// whose action belongs to a part of the page its family cannot import (a part
// built on top of it, or one that exists only while mounted, like the
// viewport's camera) gets it from that part's `implement` call and stays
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

/** Takes records back, each only while it is still the one registered under its id. */
export function unregisterCommands(records: readonly Command[]): void {
  for (const record of records) if (commands.get(record.id) === record) commands.delete(record.id);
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

/** Whether the command has an action now: its own, or one provided for a record that waits for it. */
export function hasAction(id: string): boolean {
  const record = commands.get(id);
  return record !== undefined && (record.later === undefined || implementations.has(id));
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

/** Whether a toggle command is on. */
export function isSelected(id: string): boolean {
  return commands.get(id)?.selected?.() ?? false;
}

/** A record whose action is provided later through `implement`. */
export function provided(record: Omit<Command, "run">, enabled?: () => boolean): Command {
  return {
    ...record,
    enabled: () => implementations.has(record.id) && (enabled ? enabled() : true),
    run: () => implementations.get(record.id)?.(),
    later: record.later ?? "part",
  };
}

/** A state that labels, enabled rules or toggles read changed outside the stores the controls follow. */
export function commandsChanged(): void {
  changed();
}

/** For React: re-render when commands or implementations change. */
export function subscribeCommands(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function commandsVersion(): number {
  return version;
}
