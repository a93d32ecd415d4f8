// The joint dialog's logic: opening it fresh or for a stored joint, every
// draft change previewed by the backend (one request at a time, stale answers
// dropped), the page's own estimate where the backend cannot preview, and the
// commit that keeps the preview until the new geometry is shown.

import { call, resultErrorText, rpc, RPC_CODES, RpcError } from "../backend";
import { errorText } from "../base/errors";
import { documentScope } from "../expr";
import type { Document } from "../schema";
import { selectionState } from "../selection";
import { mainState } from "../store";
import type { AssemblyHost } from "./assemblyHost";
import { assemblyState, type JointDialogState } from "./assemblyStore";
import {
  commitOp,
  draftFromJoint,
  editedJoint,
  freshDraft,
  jointFromDraft,
  originError,
  type DraftOrigin,
  type JointDraft,
  type StoredJoint,
} from "./jointDraft";
import { entityFrame } from "./jointFrames";
import type { JointType } from "./jointTypes";
import { draftValueOf, emptyPreview, estimatePlacement, readDragAnswer } from "./placement";
import type { PreviewDisplay } from "./previewDisplay";

export const JOINT_DIALOG_TEXTS = {
  title: "Joint",
  asBuiltTitle: "As-built Joint",
  editTitle: (name: string) => "Edit Joint " + name,
} as const;

export function storedJoints(doc: Pick<Document, "joints"> | null): StoredJoint[] {
  return ((doc?.joints ?? []) as unknown as StoredJoint[]).filter((j) => typeof j?.id === "string");
}

export const storedJoint = (id: string | null) =>
  id === null ? null : (storedJoints(mainState().document).find((j) => j.id === id) ?? null);

/** The messages of a refused preview: the typed errors in its data, else its message. */
function rejectedMessages(error: RpcError): string[] {
  const typed = error.errors.map((e) => e.message).filter(Boolean);
  return typed.length > 0 ? typed : [error.message];
}

export interface JointDialogDeps {
  host: () => AssemblyHost | null;
  display: PreviewDisplay;
  stopAnimation(): void;
  refreshStatus(): Promise<void>;
  setWorkspace(): void;
}

export class JointDialogModel {
  private generation = 0;
  private inFlight = false;
  private wanted = false;

  constructor(private readonly deps: JointDialogDeps) {}

  private get dialog(): JointDialogState | null {
    return assemblyState().dialog;
  }

  private setDialog(change: Partial<JointDialogState>): void {
    const dialog = this.dialog;
    if (dialog) assemblyState().set({ dialog: { ...dialog, ...change } });
  }

  open(type: JointType = "revolute", asBuilt = false): void {
    this.deps.stopAnimation();
    this.generation++;
    this.deps.display.clear();
    assemblyState().set({
      dialog: { draft: freshDraft(type, asBuilt), editing: null, errors: [], busy: false },
    });
    selectionState().clear();
  }

  edit(jointId: string): void {
    const joint = storedJoint(jointId);
    if (!joint) return;
    this.deps.setWorkspace();
    this.deps.stopAnimation();
    this.generation++;
    const draft = draftFromJoint(joint, mainState().qovr?.bodies ?? []);
    assemblyState().set({
      dialog: { draft, editing: jointId, errors: [], busy: false },
      selectedJoint: jointId,
    });
    void this.preview();
  }

  /** Every change clears the errors and previews again. */
  change(draft: JointDraft): void {
    if (!this.dialog) return;
    this.setDialog({ draft, errors: [] });
    void this.preview();
  }

  /** A picked origin; the same occurrence as the other origin is refused. Answers the picker to arm next. */
  pick(which: "a" | "b", origin: DraftOrigin): "b" | null {
    const dialog = this.dialog;
    if (!dialog) return null;
    const error = originError(dialog.draft, which, origin);
    if (error) {
      this.setDialog({ errors: [error] });
      return null;
    }
    this.change({ ...dialog.draft, [which]: origin });
    return which === "a" && dialog.draft.b === null ? "b" : null;
  }

  /** Previews the draft, one request at a time; a change during a request asks for one more. */
  async preview(): Promise<void> {
    if (this.inFlight) {
      this.wanted = true;
      return;
    }
    const dialog = this.dialog;
    const host = this.deps.host();
    const docId = mainState().docId;
    if (!dialog || !host || docId === null) return;
    const { draft } = dialog;
    const editing = storedJoint(dialog.editing);
    if (!draft.a || !draft.b) {
      this.deps.display.clear();
      return;
    }
    const made = jointFromDraft(draft, editing);
    if ("error" in made) {
      this.deps.display.clear();
      return;
    }
    const generation = ++this.generation;
    this.inFlight = true;
    try {
      const answer = await call(host, rpc.assembly.drag, {
        doc_id: docId,
        occurrence_id: draft.b.occurrenceId,
        joint: made.joint,
        as_built: draft.asBuilt,
        continue_drag: false,
        ...(editing ? { replace_joint: editing.id } : {}),
      });
      if (generation === this.generation && this.dialog?.draft === draft) {
        this.deps.display.show(readDragAnswer(answer).preview);
        this.setDialog({ errors: [] });
      }
    } catch (error) {
      if (generation === this.generation && this.dialog?.draft === draft) {
        if (error instanceof RpcError && error.code === RPC_CODES.opRejected) {
          this.deps.display.clear();
          this.setDialog({ errors: rejectedMessages(error) });
        } else if (!draft.asBuilt) this.estimate(draft);
      }
    } finally {
      this.inFlight = false;
      if (this.wanted) {
        this.wanted = false;
        void this.preview();
      }
    }
  }

  /** The page's own estimate of where the moving occurrence goes. */
  private estimate(draft: JointDraft): void {
    const { a, b } = draft;
    if (!a || !b || a.stored || b.stored) return;
    const bodies = mainState().qovr?.bodies ?? [];
    const bodyA = bodies.find((x) => x.meta.id === a.bodyId);
    const bodyB = bodies.find((x) => x.meta.id === b.bodyId);
    const fa = bodyA && entityFrame(bodyA, a.kind, a.name);
    const fb = bodyB && entityFrame(bodyB, b.kind, b.name);
    if (!fa || !fb || !bodyB) return;
    const doc = mainState().document;
    const scope = documentScope(doc ?? {}, mainState().activeComponent);
    const value = draftValueOf(draft.type, draft.value, draft.rest, scope);
    const world = estimatePlacement(fa, fb, draft, value, bodyB.meta.transform ?? null);
    this.deps.display.show({ ...emptyPreview(), world: { [b.occurrenceId]: world } });
  }

  async commit(): Promise<boolean> {
    const dialog = this.dialog;
    const host = this.deps.host();
    if (!dialog || !host || dialog.busy) return false;
    const made = commitOp(dialog.draft, storedJoint(dialog.editing));
    if ("error" in made) {
      this.setDialog({ errors: [made.error] });
      return false;
    }
    this.setDialog({ busy: true });
    let result;
    try {
      result = await host.apply(made.op);
    } catch (error) {
      this.setDialog({ busy: false, errors: [errorText(error)] });
      return false;
    }
    if (!result.ok) {
      this.setDialog({ busy: false, errors: resultErrorText(result).split("\n") });
      return false;
    }
    this.generation++;
    const joint = (result.op as { joint?: { id?: unknown } } | null | undefined)?.joint;
    const id = typeof joint?.id === "string" && joint.id !== "" ? joint.id : dialog.editing;
    assemblyState().set({ dialog: null, selectedJoint: id });
    this.deps.display.keepUntil(result.revision);
    void this.deps.refreshStatus();
    return true;
  }

  close(): void {
    this.generation++;
    if (this.dialog) assemblyState().set({ dialog: null });
    this.deps.display.clear();
  }

  // ---- other joint commands ------------------------------------------------------------------------------

  async remove(jointId: string): Promise<void> {
    if (this.dialog?.editing === jointId) this.close();
    await this.deps.host()?.run({ op: "joint.delete", joint_id: jointId });
    if (assemblyState().selectedJoint === jointId) assemblyState().set({ selectedJoint: null });
  }

  async rename(jointId: string, name: string): Promise<void> {
    const joint = storedJoint(jointId);
    const trimmed = name.trim();
    if (!joint || trimmed === "" || trimmed === (joint.name ?? "")) return;
    await this.deps.host()?.run({ op: "joint.edit", joint: editedJoint(joint, { name: trimmed }) });
  }

  async suppress(jointId: string, suppressed: boolean): Promise<void> {
    const joint = storedJoint(jointId);
    if (!joint) return;
    await this.deps.host()?.run({ op: "joint.edit", joint: editedJoint(joint, { suppressed }) });
  }
}
