// Editing a form's or freeform's cage: entering and leaving, one preview in
// flight with a single waiting slot, applying with the answer's warnings, the
// status of the form or body, the gizmo's drags, Escape, the deviation map and
// the refit. The panels and the overlay are thin over this and `FormStore`.

import { errorText } from "../base/errors";
import { isRecord } from "../base/json";
import { scale as times, type Vec3 } from "../base/vec3";
import { type ApplyResult, call, rpc } from "../backend";
import type { MeshBody } from "../mesh/qovr";
import { errorsText, type Feature } from "../schema";
import { deactivateActiveInput, registryState } from "../selection";
import type { Op } from "../session";
import { mainState } from "../store";
import { useSceneLayerStore, type ColorMap } from "../viewport";
import { cageBodyId, cageSelection, currentCage, dropMissing, type CageSelection } from "./cage";
import { refitParams } from "./convertStore";
import { sessionFormBackend, type FormBackend } from "./formBackend";
import { formState, initialFormState } from "./formStore";
import { dragOp, handleAxes, restValue, type Handle } from "./gizmo";
import { PreviewSlot } from "./previewSlot";
import { progressId, withProgress, type Progress } from "./progress";
import { reloftText } from "./statusText";

export type FormKind = "form" | "freeform";

export const FORM_TEXTS = {
  createFirst: "Create a form first (Box, Cylinder, Sphere or Plane)",
  deviationFailed: (text: string) => "Deviation: " + text,
  refitFailed: (text: string) => "Refit: " + text,
  starting: "Starting",
} as const;

export const STATUS_TIMEOUT_MS = 15_000;
export const DEVIATION_TIMEOUT_MS = 300_000;
export const LONG_JOB_TIMEOUT_MS = 3_600_000;

const isFormKind = (type: unknown): type is FormKind => type === "form" || type === "freeform";

export interface RefitState {
  running: boolean;
  progress: Progress | null;
}

export class FormSession {
  private readonly slot = new PreviewSlot<Op>((op) => this.sendPreview(op));
  private statusSeq = 0;
  private deviationSeq = 0;
  private refitting: RefitState = { running: false, progress: null };
  private readonly refitListeners = new Set<() => void>();

  constructor(private readonly backend: () => FormBackend = sessionFormBackend) {}

  // -- What is open ------------------------------------------------------------------

  feature(id: string | null = formState().featureId): Feature | undefined {
    if (id === null) return undefined;
    return this.backend()
      .document()
      ?.features?.find((f) => f.id === id);
  }

  kind(): FormKind | null {
    const type = this.feature()?.inputs.type;
    return isFormKind(type) ? type : null;
  }

  cageBody(featureId: string | null = formState().featureId): MeshBody | undefined {
    if (featureId === null) return undefined;
    const mesh = mainState().qovr ?? mainState().heldQovr;
    return mesh?.bodies.find((b) => b.meta.id === cageBodyId(featureId));
  }

  /** The picked elements of the open cage. */
  selection(): CageSelection | null {
    const { featureId, selection } = formState();
    const feature = this.feature(featureId);
    if (!featureId || !feature) return null;
    return cageSelection(selection, featureId, currentCage(feature.inputs, this.cageBody(featureId)));
  }

  // -- Entering and leaving ----------------------------------------------------------

  /** Opens a form or freeform for editing; any other feature is refused. */
  enter(featureId: string): boolean {
    const feature = this.feature(featureId);
    if (!feature || !isFormKind(feature.inputs.type)) return false;
    if (formState().featureId !== null) this.exit();
    formState().set({
      featureId,
      selection: [],
      tool: "select",
      drag: null,
      error: null,
      status: null,
      freeformStatus: null,
      deviation: false,
    });
    const main = mainState();
    main.setWorkspace("Form");
    main.openDialog(null);
    void this.refreshStatus();
    return true;
  }

  exit(): void {
    if (formState().featureId === null) return;
    this.clearPreview();
    if (formState().deviation) useSceneLayerStore.getState().setColorMap(null);
    const initial = initialFormState();
    formState().set({
      featureId: null,
      selection: [],
      drag: null,
      tool: initial.tool,
      status: null,
      error: null,
      freeformStatus: null,
      deviation: false,
    });
    this.statusSeq++;
    this.deviationSeq++;
    registryState().setEmphasis([]);
  }

  /** The document changed: leave when the cage is gone, else drop the picks that no longer exist. */
  documentChanged(): void {
    const { featureId, selection } = formState();
    if (featureId === null) return;
    const feature = this.feature(featureId);
    if (!feature || !isFormKind(feature.inputs.type)) {
      this.exit();
      return;
    }
    const kept = dropMissing(selection, featureId, currentCage(feature.inputs, this.cageBody(featureId)));
    if (kept.length !== selection.length) formState().setSelection(kept);
    if (formState().deviation) void this.refreshDeviation();
  }

  // -- Preview and apply ---------------------------------------------------------------

  preview(op: Op): void {
    if (formState().featureId === null) return;
    this.slot.push(op);
  }

  private async sendPreview(op: Op): Promise<void> {
    const featureId = formState().featureId;
    if (featureId === null) return;
    const kind = op.op.startsWith("freeform.") ? "freeform" : "form";
    let answer: Awaited<ReturnType<FormBackend["preview"]>>;
    try {
      answer = await this.backend().preview(op, kind, kind === "form" ? featureId : undefined);
    } catch (error) {
      if (formState().featureId === featureId) formState().set({ error: errorText(error) });
      return;
    }
    if (formState().featureId !== featureId || answer === null) return;
    const failed = answer.ok === false;
    formState().set({
      error: failed ? errorsText(answer.errors as { message: string }[] | undefined) : null,
    });
  }

  clearPreview(): void {
    this.slot.drop();
    this.backend().clearPreview();
  }

  /** Applies an edit; a refusal clears the preview and shows its errors, success commits the preview. */
  async apply(op: Op): Promise<boolean> {
    return (await this.applyResult(op)).ok;
  }

  private async applyResult(op: Op): Promise<ApplyResult> {
    this.slot.drop();
    const backend = this.backend();
    let result: ApplyResult;
    try {
      result = await backend.apply(op);
    } catch (error) {
      result = { ok: false, revision: -1, errors: [{ code: "failed", message: errorText(error) }] };
    }
    if (!result.ok) {
      backend.clearPreview();
      const text = errorsText(result.errors);
      formState().set({ error: text });
      backend.toast("error", text);
      return result;
    }
    backend.commitPreview(result.revision);
    formState().set({ error: null });
    const report = isRecord(result.report) ? result.report : {};
    if (typeof report.warning === "string" && report.warning !== "") backend.toast("notice", report.warning);
    void this.refreshStatus();
    return result;
  }

  /** Rebuilds a loft form's cage from its sections, reporting what a new topology dropped. */
  async reloft(): Promise<boolean> {
    const featureId = formState().featureId;
    if (featureId === null) return false;
    const result = await this.applyResult({ op: "form.reloft", feature_id: featureId });
    if (!result.ok) return false;
    const text = reloftText(result.report);
    this.backend().toast(text === "Re-lofted" ? "info" : "notice", text);
    return true;
  }

  /** Changes the open feature's inputs (symmetry, levels) through `feature.edit`. */
  setInputs(partial: Record<string, unknown>): Promise<boolean> {
    const feature = this.feature();
    if (!feature) return Promise.resolve(false);
    return this.apply({
      op: "feature.edit",
      feature_id: feature.id,
      inputs: { ...feature.inputs, ...partial, primitive: null },
    });
  }

  // -- Status ----------------------------------------------------------------------------

  async refreshStatus(): Promise<void> {
    const featureId = formState().featureId;
    const kind = this.kind();
    const docId = this.backend().docId();
    if (featureId === null || kind === null || docId === null) return;
    const seq = ++this.statusSeq;
    const freeform = kind === "freeform";
    let status: Record<string, unknown> | null = null;
    try {
      status = freeform
        ? await call(
            this.backend(),
            rpc.freeform.status,
            { doc_id: docId, feature_id: featureId, deviation: true },
            STATUS_TIMEOUT_MS,
          )
        : await call(
            this.backend(),
            rpc.form.status,
            { doc_id: docId, feature_id: featureId, include_cage: false },
            STATUS_TIMEOUT_MS,
          );
    } catch (error) {
      console.warn((freeform ? rpc.freeform.status : rpc.form.status).name + " failed", error);
    }
    if (seq !== this.statusSeq || formState().featureId !== featureId) return;
    formState().set(freeform ? { freeformStatus: status } : { status });
  }

  // -- Escape --------------------------------------------------------------------------

  /** Whether Escape is the form's now: a drag or the loop tool, or leaving once nothing else takes it. */
  takesEscape(): boolean {
    const s = formState();
    if (s.featureId === null) return false;
    if (s.drag !== null || s.tool === "loop") return true;
    const main = mainState();
    const menuOpen = main.menu !== null || main.bodyMenu !== null || main.treeMenu !== null;
    return registryState().active === null && !menuOpen && main.dialog === null;
  }

  /** Escape: ends a drag, else leaves the loop tool, else disarms the pick input, else leaves the form. */
  escape(): void {
    const s = formState();
    if (s.featureId === null) return;
    if (s.drag !== null) {
      this.cancelDrag();
      return;
    }
    if (s.tool === "loop") {
      formState().set({ tool: "select" });
      this.clearPreview();
      return;
    }
    if (deactivateActiveInput()) return;
    this.exit();
  }

  // -- Gizmo drags ---------------------------------------------------------------------

  private dragEdit(handle: Handle, value: number): Op | null {
    const s = formState();
    const selection = this.selection();
    const kind = this.kind();
    if (!s.featureId || !selection || !kind || selection.vertexSet.length === 0) return null;
    const axis = handleAxes(selection.normal).find((h) => h.handle === handle)?.axis;
    if (!axis) return null;
    const mode = kind === "form" ? "move" : s.gizmo;
    return dragOp(kind, s.featureId, selection, mode, handle, axis, value, s.falloff);
  }

  /** The gizmo's mode in effect: forms always move. */
  gizmoMode() {
    return this.kind() === "form" ? "move" : formState().gizmo;
  }

  /** A drag along a handle reached this value: show it and preview the edit. */
  drag(handle: Handle, value: number): void {
    const selection = this.selection();
    const axis = selection && handleAxes(selection.normal).find((h) => h.handle === handle)?.axis;
    if (!axis) return;
    const translate: Vec3 = this.gizmoMode() === "move" ? times(axis, value) : [0, 0, 0];
    const before = formState().drag;
    formState().set({ drag: { handle, translate, distance: value } });
    if (before?.handle === handle && before.distance === value) return;
    const op = this.dragEdit(handle, value);
    if (op) this.preview(op);
  }

  /** The drag ended: apply the edit when the value changed, else clear the preview. */
  async endDrag(): Promise<boolean> {
    const drag = formState().drag;
    if (drag === null) return false;
    const op =
      drag.distance === restValue(this.gizmoMode()) ? null : this.dragEdit(drag.handle, drag.distance);
    formState().set({ drag: null });
    if (!op) {
      this.clearPreview();
      return false;
    }
    return this.apply(op);
  }

  cancelDrag(): void {
    formState().set({ drag: null });
    this.clearPreview();
  }

  // -- Freeform deviation and refit ------------------------------------------------------

  hasSourceFile(): boolean {
    const file = this.feature()?.inputs.file;
    return file !== null && file !== undefined;
  }

  /** Colours the body by its deviation from the source mesh while on. */
  async setDeviation(on: boolean): Promise<void> {
    formState().set({ deviation: on });
    if (on) await this.refreshDeviation();
    else {
      this.deviationSeq++;
      useSceneLayerStore.getState().setColorMap(null);
    }
  }

  async refreshDeviation(): Promise<void> {
    const featureId = formState().featureId;
    const docId = this.backend().docId();
    if (featureId === null || docId === null || !formState().deviation) return;
    const seq = ++this.deviationSeq;
    try {
      const answer = await call(
        this.backend(),
        rpc.freeform.deviation,
        { doc_id: docId, feature_id: featureId },
        DEVIATION_TIMEOUT_MS,
      );
      if (seq !== this.deviationSeq || !formState().deviation) return;
      useSceneLayerStore
        .getState()
        .setColorMap(isRecord(answer.map) ? (answer.map as unknown as ColorMap) : null);
    } catch (error) {
      if (seq !== this.deviationSeq) return;
      this.backend().toast("error", FORM_TEXTS.deviationFailed(errorText(error)));
    }
  }

  get refit(): RefitState {
    return this.refitting;
  }

  onRefit(listener: () => void): () => void {
    this.refitListeners.add(listener);
    return () => this.refitListeners.delete(listener);
  }

  private setRefit(state: RefitState): void {
    this.refitting = state;
    for (const listener of [...this.refitListeners]) listener();
  }

  /** Fits the cage to the source mesh again (one at a time), following its progress. */
  async runRefit(tolerance: number | null, patchSize: number | null): Promise<boolean> {
    const feature = this.feature();
    const docId = this.backend().docId();
    if (!feature || docId === null || this.refitting.running || !this.hasSourceFile()) return false;
    const id = progressId("refit");
    const fit = isRecord(feature.inputs.fit) ? feature.inputs.fit : {};
    const crease = typeof fit.crease_angle === "number" ? fit.crease_angle : 30;
    const backend = this.backend();
    this.setRefit({
      running: true,
      progress: { progress_id: id, fraction: null, message: FORM_TEXTS.starting },
    });
    try {
      await withProgress(
        backend,
        id,
        (progress) => this.setRefit({ running: true, progress }),
        () =>
          call(
            backend,
            rpc.freeform.refit,
            refitParams(docId, feature.id, crease, tolerance, patchSize, id),
            LONG_JOB_TIMEOUT_MS,
          ),
      );
      if (formState().featureId === feature.id) formState().setSelection([]);
      void this.refreshStatus();
      return true;
    } catch (error) {
      backend.toast("error", FORM_TEXTS.refitFailed(errorText(error)));
      return false;
    } finally {
      this.setRefit({ running: false, progress: null });
    }
  }
}

export const formSession = new FormSession();
