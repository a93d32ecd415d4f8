// The comment composer: what it does, over its store (./composerStore.ts). It opens on the selection
// (or on items it is given), captures the context that names the values
// driving them, and either sends a comment to a destination or applies edited
// values as operations. What it needs of the page comes through a host, so the
// whole flow runs in tests over fakes.

import { errorText } from "../base/errors";
import { asRecord } from "../base/json";
import {
  agentChoices,
  applyOps,
  buildOps,
  bundleKey,
  COMPOSER_TEXTS,
  destinationBlock,
  DESTINATIONS,
  noteTargets,
  pickChoice,
  previewFeature,
  sessionChoices,
  valueRows,
  type Destination,
  type SelItem,
  type SessionLike,
  type ValueOp,
} from "./composerRules";
import { composerState, initialComposerState, useComposerStore, type ComposerState } from "./composerStore";

export const PREVIEW_DELAY_MS = 300;
export const AGENT_POLL_MS = 10_000;

export { composerState, initialComposerState, useComposerStore, type ComposerState };
const set = (change: Partial<ComposerState>) => useComposerStore.setState(change);

/** What the composer needs of the page. */
export interface ComposerHost {
  /** The current selection as the backend receives it. */
  items(): SelItem[];
  /** Calls `changed` whenever the selection may have changed; answers the unsubscribe. */
  onItems(changed: () => void): () => void;
  /** Calls `changed` whenever the document's revision changes; answers the unsubscribe. */
  onRevision(changed: () => void): () => void;
  revision(): number;
  docId(): string | null;
  branchShown(): boolean;
  info(text: string): void;
  error(text: string): void;
  /** `context.capture` with these fields (a picture only when `screenshot` is true). */
  capture(fields: Record<string, unknown>): Promise<unknown>;
  featureInputs(featureId: string): Record<string, unknown> | null;
  /** Applies one operation; a refused one throws its text. */
  apply(op: ValueOp): Promise<number | null>;
  canPreview(): boolean;
  preview(op: ValueOp): void;
  clearPreview(): void;
  commitPreview(revision: number): void;
  /** Whether the assistant can take sessions on this server. */
  assistantAvailable(): boolean;
  sessions(): SessionLike[];
  createNote(draft: {
    text: string;
    refs: { kind: string; feature_id: string; role: string; occurrence?: string }[];
    featureId: string | null;
    parameter: string | null;
    screenshot: boolean;
  }): Promise<string | null>;
  noteNumber(id: string): number | null;
  createSession(draft: {
    prompt: string;
    mode?: "agent" | "ask";
    context?: unknown;
    agent?: string;
    open?: "chat" | "board";
  }): Promise<unknown>;
  sendMessage(id: string, text: string, context?: unknown): Promise<boolean>;
  openChat(id: string): void;
  listAgents(): Promise<unknown[]>;
  /** Highlights the items' references in the viewport; null clears the highlight. */
  highlight(items: readonly SelItem[] | null): void;
}

let host: ComposerHost | null = null;
const stops: (() => void)[] = [];
let previewTimer: ReturnType<typeof setTimeout> | null = null;
let previewing = false;
let captures = 0;

export function setComposerHost(next: ComposerHost | null): void {
  if (composerState().open) closeComposer();
  host = next;
}

/** The selection the composer works on: the items it was given, else the current selection. */
export function composerItems(): SelItem[] {
  return composerState().items ?? host?.items() ?? [];
}

/** The open sessions a comment can be added to, and the agents it can go to. */
export function composerChoices() {
  const s = composerState();
  const sessions = sessionChoices(host?.sessions() ?? []);
  const agents = agentChoices(s.agents, host?.docId() ?? null);
  return { sessions, agents };
}

export function destinationState() {
  const { sessions, agents } = composerChoices();
  return {
    available: host?.assistantAvailable() ?? false,
    sessions: sessions.length,
    agents: agents.length,
  };
}

/** Opens the composer on the given items, or on the current selection; tells why when it cannot. */
export function openComposer(options: { items?: SelItem[]; mode?: "comment" | "values" } = {}): boolean {
  if (!host) return false;
  if (host.branchShown()) {
    host.info(COMPOSER_TEXTS.branchShown);
    return false;
  }
  const items = options.items ?? host.items();
  if (items.length === 0) {
    host.info(COMPOSER_TEXTS.nothingSelected);
    return false;
  }
  if (composerState().open) stopWatching();
  set({
    open: true,
    items: options.items ? [...options.items] : null,
    mode: options.mode ?? composerState().mode,
    edits: {},
    bundle: null,
    bundleKey: null,
    busy: false,
  });
  watch();
  return true;
}

export function closeComposer(): void {
  if (!composerState().open) return;
  stopWatching();
  if (previewing) host?.clearPreview();
  previewing = false;
  set({ open: false, items: null, edits: {}, bundle: null, bundleKey: null, busy: false });
}

function stopWatching(): void {
  for (const stop of stops.splice(0)) stop();
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
  host?.highlight(null);
}

/** While open: the highlight follows the items, the bundle their key, and the agents are polled. */
function watch(): void {
  const h = host;
  if (!h) return;
  const follow = () => {
    const items = composerItems();
    if (items.length === 0) {
      closeComposer();
      return;
    }
    h.highlight(items);
    void refreshBundle();
  };
  stops.push(
    h.onItems(follow),
    h.onRevision(() => void refreshBundle()),
  );
  const poll = async () => {
    const agents = await h.listAgents();
    if (composerState().open && host === h) set({ agents });
  };
  void poll();
  const poller = setInterval(() => void poll(), AGENT_POLL_MS);
  stops.push(() => clearInterval(poller));
  follow();
}

/** Captures the context again when the items or the revision changed; only the latest answer is kept. */
export async function refreshBundle(force = false): Promise<void> {
  const h = host;
  if (!h || !composerState().open) return;
  const items = composerItems();
  const key = bundleKey(items, h.revision());
  if (!force && key === composerState().bundleKey) return;
  set({ bundleKey: key, bundle: null });
  const token = ++captures;
  try {
    const bundle = await h.capture({
      selection: { items },
      screenshot: false,
      render: false,
      include_image: false,
    });
    if (token === captures && composerState().bundleKey === key) set({ bundle });
  } catch (error) {
    console.warn(COMPOSER_TEXTS.captureFailed, errorText(error));
  }
}

export function setComposer(change: Partial<Omit<ComposerState, "open" | "edits" | "busy">>): void {
  set(change);
}

// ---- values -----------------------------------------------------------------------------

export function editValue(rowId: string, text: string): void {
  set({ edits: { ...composerState().edits, [rowId]: text } });
  schedulePreview();
}

export function resetValue(rowId: string): void {
  const { [rowId]: _gone, ...rest } = composerState().edits;
  set({ edits: rest });
  schedulePreview();
}

export function resetValues(): void {
  set({ edits: {} });
  schedulePreview();
}

function schedulePreview(): void {
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = setTimeout(() => {
    previewTimer = null;
    updatePreview();
  }, PREVIEW_DELAY_MS);
}

/** Previews the edit of the one feature whose inputs alone changed; otherwise clears the preview. */
function updatePreview(): void {
  const h = host;
  const s = composerState();
  if (!h || !s.open) return;
  const rows = valueRows(s.bundle);
  const feature = previewFeature(rows, s.edits);
  const built = feature && h.canPreview() ? buildOps(rows, s.edits, (id) => h.featureInputs(id)) : null;
  const op = built?.ok ? built.ops.find((o) => o.op === "feature.edit") : undefined;
  if (op) {
    previewing = true;
    h.preview(op);
  } else if (previewing) {
    previewing = false;
    h.clearPreview();
  }
}

/** Applies the changed rows one operation at a time; the composer stays open on a failure. */
export async function applyValues(): Promise<boolean> {
  const h = host;
  const s = composerState();
  if (!h || !s.open || s.busy) return false;
  const rows = valueRows(s.bundle);
  const built = buildOps(rows, s.edits, (id) => h.featureInputs(id));
  if (!built.ok) {
    h.error(built.error);
    return false;
  }
  if (built.ops.length === 0) return false;
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
  set({ busy: true });
  let revision: number | null = null;
  const result = await applyOps(
    built.ops,
    async (op) => {
      const at = await h.apply(op);
      if (at !== null) revision = at;
    },
    errorText,
  );
  set({ busy: false });
  if (result.error !== null) {
    if (previewing) h.clearPreview();
    previewing = false;
    h.error(result.error);
    void refreshBundle(true);
    return false;
  }
  if (previewing && revision !== null && h.canPreview()) h.commitPreview(revision);
  else if (previewing) h.clearPreview();
  previewing = false;
  h.info(COMPOSER_TEXTS.applied(built.ops.length));
  closeComposer();
  return true;
}

// ---- comments ---------------------------------------------------------------------------

/** The chosen destination while it can be chosen, else the first that can ("Note only" always can). */
export function effectiveDestination(): Destination {
  const chosen = composerState().dest;
  const state = destinationState();
  if (destinationBlock(chosen, state) === null) return chosen;
  return DESTINATIONS.find((d) => destinationBlock(d.id, state) === null)?.id ?? "note";
}

/** What keeps Send back: no text, no target session for "add", no target agent for "external". */
export function sendBlock(): string | null {
  const s = composerState();
  if (s.text.trim() === "") return "text";
  const dest = effectiveDestination();
  const { sessions, agents } = composerChoices();
  if (dest === "add" && pickChoice(sessions, s.targetSession) === null) return COMPOSER_TEXTS.pickSession;
  if (dest === "external" && pickChoice(agents, s.targetAgent) === null) return COMPOSER_TEXTS.pickAgent;
  return null;
}

/** The context a comment carries; a failed capture is told and the comment goes without it. */
async function commentContext(h: ComposerHost, items: SelItem[], screenshot: boolean): Promise<unknown> {
  try {
    return await h.capture({ selection: { items }, screenshot, render: screenshot });
  } catch (error) {
    h.error("Context not attached: " + errorText(error));
    return undefined;
  }
}

/** Sends the comment to its destination; on success the text is cleared and the composer closes. */
export async function sendComment(): Promise<boolean> {
  const h = host;
  const s = composerState();
  if (!h || !s.open || s.busy || sendBlock() !== null) return false;
  const items = composerItems();
  const text = s.text.trim();
  set({ busy: true });
  let done = false;
  try {
    done = await deliver(h, { ...s, dest: effectiveDestination() }, items, text);
  } catch (error) {
    h.error(errorText(error));
  }
  set({ busy: false });
  if (done) {
    set({ text: "" });
    closeComposer();
  }
  return done;
}

async function deliver(h: ComposerHost, s: ComposerState, items: SelItem[], text: string): Promise<boolean> {
  const { sessions, agents } = composerChoices();
  switch (s.dest) {
    case "note": {
      const id = await h.createNote({ text, ...noteTargets(items), screenshot: s.screenshot });
      if (id === null) return false;
      h.info(COMPOSER_TEXTS.notePinned(id ? h.noteNumber(id) : null));
      return true;
    }
    case "new":
    case "ask": {
      const context = await commentContext(h, items, s.screenshot);
      const record = await h.createSession({
        prompt: text,
        mode: s.dest === "ask" ? "ask" : "agent",
        context,
        open: "board",
      });
      return record !== null;
    }
    case "add": {
      const target = pickChoice(sessions, s.targetSession);
      if (target === null) {
        h.error(COMPOSER_TEXTS.pickSession);
        return false;
      }
      const context = await commentContext(h, items, s.screenshot);
      if (!(await h.sendMessage(target, text, context))) return false;
      h.openChat(target);
      return true;
    }
    case "external": {
      const agent = pickChoice(agents, s.targetAgent);
      if (agent === null) {
        h.error(COMPOSER_TEXTS.pickAgent);
        return false;
      }
      const context = await commentContext(h, items, s.screenshot);
      const record = await h.createSession({ prompt: text, context, agent, open: "board" });
      if (record === null) return false;
      h.info(COMPOSER_TEXTS.sentTo(agent));
      return true;
    }
  }
}

/** A note's number in the document, once the document has it. */
export const threadNumber = (comments: readonly unknown[] | undefined, id: string): number | null => {
  const found = (comments ?? []).map(asRecord).find((c) => c.id === id);
  return typeof found?.number === "number" ? found.number : null;
};
