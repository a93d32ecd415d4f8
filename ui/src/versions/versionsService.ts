// The Versions and Change sets panels' state and their backend calls:
// versions and the history of main, saving, restoring and branching, the
// merge dialog, the review queue, parameter and model diffs per branch and
// before/after pictures. Answers for a document no longer shown are dropped.

import { call, rpc, RPC_CODES, RpcError, type RpcClient } from "../backend";
import { errorText } from "../base/errors";
import { asList, asRecord } from "../base/json";
import type { Conflict, VersionInfo } from "../schema";
import { currentSession } from "../session";
import { mainState } from "../store";
import { assistantState } from "../assistant/assistantStore";
import { leaveBranchView, viewBranch } from "../assistant/branchView";
import { sessions } from "../assistant/sessions";
import {
  conflictKey,
  freeName,
  readQueue,
  resolutionsOf,
  VERSION_TEXTS,
  type Choice,
  type HistoryEntry,
  type QueueItem,
} from "./versionRules";
import {
  initialVersionsState,
  installVersionsSync,
  useVersionsStore,
  type Keyed,
  type MergeState,
  type VersionsState,
} from "./versionsStore";

export {
  initialVersionsState,
  installVersionsSync,
  useVersionsStore,
  type Keyed,
  type MergeState,
  type VersionsState,
};
const state = () => useVersionsStore.getState();
const set = (update: Partial<VersionsState> | ((s: VersionsState) => Partial<VersionsState>)) =>
  useVersionsStore.setState(update);

export const branchKey = (docId: string, branch: string) => docId + "\n" + branch;

const unknownMethod = (error: unknown) =>
  error instanceof RpcError && error.code === RPC_CODES.methodNotFound;

function client(): RpcClient | null {
  return sessions.client ?? currentSession()?.client ?? null;
}

let loadSeq = 0;

/** Loads versions and the history of main together; an answer for an earlier document is dropped. */
export async function loadVersions(): Promise<void> {
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return;
  const seq = ++loadSeq;
  set({ loading: true });
  try {
    const [list, history] = await Promise.all([
      call(c, rpc.version.list, { doc_id: docId }),
      call(c, rpc.version.history, { doc_id: docId, branch: "main", limit: 80 }),
    ]);
    if (seq !== loadSeq || mainState().docId !== docId) return;
    set({
      versions: asList(list.versions) as VersionInfo[],
      history: asList(history.entries) as HistoryEntry[],
      loading: false,
      error: null,
    });
  } catch (error) {
    if (seq !== loadSeq || mainState().docId !== docId) return;
    set({ loading: false, error: errorText(error) });
  }
}

/** The name a new version takes when none is typed: the first free "v" + number. */
export const versionPlaceholder = (versions: readonly { name: string }[]) =>
  freeName(
    "v",
    versions.map((v) => v.name),
  );

/** Saves a version of main; an empty name takes the placeholder. */
export async function saveVersion(name: string, note: string): Promise<boolean> {
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return false;
  const chosen = name.trim() || versionPlaceholder(state().versions);
  try {
    const answer = await call(c, rpc.version.create, { doc_id: docId, name: chosen, branch: "main", note });
    mainState().toast("info", VERSION_TEXTS.saved(String(answer.name ?? chosen), Number(answer.revision)));
    void loadVersions();
    return true;
  } catch (error) {
    mainState().toast("error", VERSION_TEXTS.saveFailed(errorText(error)));
    return false;
  }
}

export async function deleteVersion(name: string): Promise<void> {
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return;
  try {
    await call(c, rpc.version.delete, { doc_id: docId, name });
    void loadVersions();
  } catch (error) {
    mainState().toast("error", VERSION_TEXTS.deleteFailed(errorText(error)));
  }
}

/** Restores a version or a revision of main; any branch view is left first. */
export async function restore(point: { version: string } | { revision: number }): Promise<boolean> {
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return false;
  leaveBranchView();
  const params =
    "version" in point
      ? { doc_id: docId, version: point.version }
      : { doc_id: docId, branch: "main", revision: point.revision };
  try {
    await call(c, rpc.version.restore, params);
    mainState().toast(
      "info",
      VERSION_TEXTS.restored("version" in point ? point.version : "rev " + point.revision),
    );
    void loadVersions();
    return true;
  } catch (error) {
    mainState().toast("error", VERSION_TEXTS.restoreFailed(errorText(error)));
    return false;
  }
}

export async function createBranch(
  name: string,
  from?: { version?: string; branch?: string },
): Promise<boolean> {
  const c = client();
  const docId = mainState().docId;
  const trimmed = name.trim();
  if (!c || !docId || !trimmed) return false;
  try {
    await call(c, rpc.branch.create, {
      doc_id: docId,
      name: trimmed,
      from_version: from?.version || undefined,
      from_branch: from?.branch || undefined,
    });
    mainState().toast("info", VERSION_TEXTS.created(trimmed));
    await currentSession()?.refreshBranches();
    return true;
  } catch (error) {
    mainState().toast("error", VERSION_TEXTS.createFailed(errorText(error)));
    return false;
  }
}

// ---- the merge dialog ---------------------------------------------------------------------

export async function openMerge(branch: string): Promise<void> {
  set({
    merge: { branch, target: "main", conflicts: [], choices: {}, loading: true, busy: false, error: null },
  });
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return;
  try {
    const answer = await call(c, rpc.branch.conflicts, { doc_id: docId, branch });
    if (state().merge?.branch !== branch) return;
    set((s) => ({
      merge: {
        ...s.merge!,
        target: typeof answer.target === "string" ? answer.target : s.merge!.target,
        conflicts: asList(answer.conflicts) as Conflict[],
        loading: false,
      },
    }));
  } catch (error) {
    if (state().merge?.branch !== branch) return;
    set((s) => ({ merge: { ...s.merge!, loading: false, error: errorText(error) } }));
  }
}

export function setChoice(key: string, choice: Choice): void {
  set((s) => (s.merge ? { merge: { ...s.merge, choices: { ...s.merge.choices, [key]: choice } } } : {}));
}

export function closeMerge(): void {
  set({ merge: null });
}

/** Merges the dialog's branch; on success views the target as a diff against its earlier head. */
export async function runMerge(): Promise<boolean> {
  const merge = state().merge;
  const c = client();
  const docId = mainState().docId;
  if (!merge || !c || !docId) return false;
  set({ merge: { ...merge, busy: true, error: null } });
  try {
    const branches = await call(c, rpc.branch.list, { doc_id: docId });
    const target = branches.find((b) => b.name === merge.target);
    const headBefore = typeof target?.head_rev === "number" ? target.head_rev : null;
    const answer = await call(c, rpc.branch.accept, {
      doc_id: docId,
      branch: merge.branch,
      resolutions: resolutionsOf(merge.conflicts, merge.choices),
    });
    set({ merge: null });
    const into = typeof answer.target === "string" ? answer.target : merge.target;
    mainState().toast("info", VERSION_TEXTS.merged(merge.branch, into, asList(answer.resolved).length));
    const session = currentSession();
    await Promise.all([session?.refreshBranches(), session?.refreshDoc(), loadVersions()]);
    if (headBefore !== null)
      viewBranch(into, {
        diff: true,
        base: { branch: into, revision: headBefore },
        label: "merge of " + merge.branch,
      });
    return true;
  } catch (error) {
    const data = error instanceof RpcError ? asRecord(error.data) : {};
    set((s) =>
      s.merge
        ? {
            merge: {
              ...s.merge,
              busy: false,
              error: errorText(error),
              conflicts: Array.isArray(data.conflicts) ? (data.conflicts as Conflict[]) : s.merge.conflicts,
            },
          }
        : {},
    );
    return false;
  }
}

export { conflictKey };

// ---- the review queue and a card's diffs --------------------------------------------------

let queueSeq = 0;

export async function loadQueue(): Promise<void> {
  const c = client();
  if (!c || !state().queueSupported) return;
  const seq = ++queueSeq;
  try {
    const answer = await call(c, rpc.review.queue, {});
    if (seq === queueSeq) set({ queue: readQueue(answer) });
  } catch (error) {
    if (unknownMethod(error)) set({ queueSupported: false, queue: [] });
    else console.warn("review.queue failed", errorText(error));
  }
}

/** `diff.params` of a branch, once per head revision. */
export async function loadParams(branch: string, revision: number): Promise<void> {
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return;
  const key = branchKey(docId, branch);
  const held = state().params[key];
  if (held && (held.revision === revision || held.missing)) return;
  set((s) => ({
    params: { ...s.params, [key]: { value: held?.value ?? null, loading: true, error: null, revision } },
  }));
  try {
    const answer = await call(c, rpc.diff.params, { doc_id: docId, b: { branch } });
    set((s) => ({
      params: { ...s.params, [key]: { value: answer, loading: false, error: null, revision } },
    }));
  } catch (error) {
    const missing = unknownMethod(error);
    set((s) => ({
      params: {
        ...s.params,
        [key]: { value: null, loading: false, error: missing ? null : errorText(error), revision, missing },
      },
    }));
  }
}

/** The before/after picture of a branch over its base. */
export async function loadPicture(
  branch: string,
  base: { branch: string; revision: number },
  revision: number,
) {
  const c = client();
  const docId = mainState().docId;
  if (!c || !docId) return;
  const key = branchKey(docId, branch);
  const held = state().pictures[key];
  if (held && held.revision === revision && (held.value || held.loading)) return;
  set((s) => ({ pictures: { ...s.pictures, [key]: { value: null, loading: true, error: null, revision } } }));
  try {
    const answer = await call(c, rpc.render.compare, {
      doc_id: docId,
      a: base,
      b: { branch },
      mode: "overlay",
      volumes: true,
      width: 520,
      height: 360,
      theme: mainState().theme,
    });
    const data = asRecord(answer.image).data;
    const value =
      typeof data === "string" && /^[A-Za-z0-9+/]*={0,2}$/.test(data)
        ? "data:image/png;base64," + data
        : null;
    set((s) => ({
      pictures: {
        ...s.pictures,
        [key]: { value, loading: false, error: value ? null : "no image", revision },
      },
    }));
  } catch (error) {
    set((s) => ({
      pictures: { ...s.pictures, [key]: { value: null, loading: false, error: errorText(error), revision } },
    }));
  }
}

/** Accepts or rejects a branch of the shown document. */
export async function decide(branch: string, accept: boolean): Promise<void> {
  const session = currentSession();
  if (!session || state().deciding) return;
  set({ deciding: branch });
  try {
    if (assistantState().branchView?.branch === branch) leaveBranchView();
    if (accept) await session.accept(branch);
    else await session.reject(branch);
  } finally {
    set({ deciding: null });
  }
  void loadQueue();
}

/** Acts on a branch of another document: switches to it and acts only when the switch landed. */
export async function decideElsewhere(item: QueueItem, action: "open" | "accept" | "reject"): Promise<void> {
  if (!(await sessions.bringForward(item.doc_id, item.doc_name)) || action === "open") return;
  await decide(item.branch, action === "accept");
}
