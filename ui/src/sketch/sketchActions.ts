// The open sketch's own actions, from the palette, the keys and the menus: undo and redo by
// groups, deleting the selection (curves before the points they leave), construction and
// reference geometry, Auto Dimension, Intersect and Break Link.

import { errorText } from "../base/errors";
import { currentSession, type BackendSession } from "../session";
import { mainState } from "../store";
import { deleteSelection as deleteInTwoPhases, type EditPipeline } from "./edits";
import { definingPoints, isReserved, type SketchEntity } from "./sketchRecord";
import type { SketchSource } from "./sketchSource";
import { sketchState } from "./store";

export const ACTION_TEXTS = {
  fullyConstrained: "The sketch is fully constrained",
  noDimensionFor: (dof: number) => "No dimension can remove the remaining " + dof + " DOF",
  autoDimFailed: (message: string) => "Auto dimension failed: " + message,
  autoDimStale: "The sketch changed: suggestions updated, apply again",
  added: (count: number, remaining: number) =>
    count +
    (count === 1 ? " dimension" : " dimensions") +
    " added" +
    (remaining > 0 ? "; " + remaining + " DOF no dimension can remove" : ""),
  intersected: (bodies: number, created: number) =>
    "Intersected " + bodies + (bodies === 1 ? " body" : " bodies") + " (" + created + " entities)",
  noBodyMeets: "No body meets the sketch plane",
  intersectFailed: (message: string) => "Intersect failed: " + message,
  selectProjected: "Select projected geometry first",
  linkBroken: (count: number) => "Link broken for " + count + (count === 1 ? " entity" : " entities"),
} as const;

export class SketchActions {
  constructor(
    private readonly source: SketchSource,
    private readonly pipeline: EditPipeline,
  ) {}

  // -- Undo, and the selection ---------------------------------------------------------------------

  /** Undoes the last group of steps (one tool action); nothing in read-only mode. */
  undo(): Promise<number> {
    if (sketchState().readOnly) return Promise.resolve(0);
    return this.pipeline.undo();
  }

  redo(): Promise<number> {
    if (sketchState().readOnly) return Promise.resolve(0);
    return this.pipeline.redo();
  }

  async deleteSelection(): Promise<void> {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return;
    const record = this.source.record();
    const kindOf = (id: string) =>
      (record?.dimensions ?? []).some((d) => d.id === id) ? ("dimension" as const) : ("constraint" as const);
    const items = s.selectedItems.map((id) => ({ id, kind: kindOf(id) }));
    const selection = s.selection;
    s.set({ selection: [], selectedItems: [] });
    await deleteInTwoPhases(this.pipeline, s.sketchId, () => this.source.view(), selection, items);
  }

  /** "x": with selected geometry in the select tool it toggles it, else new geometry's flag flips. */
  toggleConstruction(): void {
    const s = sketchState();
    if (s.readOnly) return;
    const targets = this.referenceTargets();
    if (s.tool === "select" && targets.length > 0) void this.setReference(targets);
    else s.set({ construction: !s.construction });
  }

  /** The selected entities whose construction flag may change. */
  referenceTargets(ids: readonly string[] = sketchState().selection): string[] {
    const view = this.source.view();
    return ids.filter((id) => {
      const e = view.entities.get(id);
      return e !== undefined && !isReserved(id) && !e.projected_from && !view.isReference(id);
    });
  }

  /** Sets the construction flag of the targets as one undo step: on unless all are already. */
  setReference(ids: readonly string[] = this.referenceTargets(), on?: boolean): Promise<number> {
    const s = sketchState();
    const view = this.source.view();
    const targets = this.referenceTargets(ids);
    const flag = on ?? !targets.every((id) => view.entities.get(id)?.construction === true);
    const ops = targets
      .map((id) => view.entities.get(id)!)
      .filter((e) => (e.construction === true) !== flag)
      .map((e) => ({
        op: "sketch.edit_entity",
        sketch_id: s.sketchId,
        entity: { ...e, construction: flag },
      }));
    return this.pipeline.applyGroup(ops);
  }

  // -- Palette actions ---------------------------------------------------------------------------

  /** Once every queued edit has landed: the editable open sketch and the backend to ask about it. */
  private async settled(): Promise<{ session: BackendSession; docId: string; sketchId: string } | null> {
    await this.pipeline.idle();
    const s = sketchState();
    const session = currentSession();
    const docId = mainState().docId;
    if (s.sketchId === null || s.readOnly || !session || !docId) return null;
    return { session, docId, sketchId: s.sketchId };
  }

  /** Asks the backend for dimensions that would fully constrain the sketch. */
  async autoDimension(): Promise<void> {
    const open = await this.settled();
    if (!open) return;
    const { session, docId, sketchId } = open;
    try {
      const answer = (await session.api.sketchAutoDimension(docId, sketchId)) as {
        dimensions?: Record<string, unknown>[];
        dof?: number;
        remaining_dof?: number;
        revision?: number;
      };
      const dims = answer.dimensions ?? [];
      if (dims.length === 0) {
        const dof = answer.dof ?? 0;
        mainState().toast(
          "info",
          dof === 0 ? ACTION_TEXTS.fullyConstrained : ACTION_TEXTS.noDimensionFor(dof),
        );
        sketchState().set({ autoDims: null });
        return;
      }
      sketchState().set({
        autoDims: { dims, remaining: answer.remaining_dof ?? 0, revision: answer.revision ?? -1 },
      });
    } catch (error) {
      mainState().toast("error", ACTION_TEXTS.autoDimFailed(errorText(error)));
    }
  }

  /** Adds the suggestions as one undo step, unless the sketch changed since they were made. */
  async applyAutoDimensions(): Promise<void> {
    const s = sketchState();
    const auto = s.autoDims;
    if (!auto || s.sketchId === null) return;
    if (auto.revision !== mainState().revision) {
      mainState().toast("info", ACTION_TEXTS.autoDimStale);
      await this.autoDimension();
      return;
    }
    s.set({ autoDims: null });
    const count = await this.pipeline.applyGroup(
      auto.dims.map((dimension) => ({ op: "sketch.add_dimension", sketch_id: s.sketchId, dimension })),
    );
    mainState().toast("info", ACTION_TEXTS.added(count, auto.remaining));
  }

  /** The bodies' sections with the sketch plane become projected geometry, one undo step per body. */
  async intersect(): Promise<void> {
    const open = await this.settled();
    if (!open) return;
    const { session, docId, sketchId } = open;
    try {
      const answer = (await session.api.sketchIntersect(docId, sketchId)) as {
        bodies?: unknown[];
        created?: unknown[];
      };
      const bodies = answer.bodies?.length ?? 0;
      this.pipeline.pushUndoGroup(bodies);
      await session.refreshDoc();
      mainState().toast(
        "info",
        bodies === 0
          ? ACTION_TEXTS.noBodyMeets
          : ACTION_TEXTS.intersected(bodies, answer.created?.length ?? 0),
      );
    } catch (error) {
      mainState().toast("error", ACTION_TEXTS.intersectFailed(errorText(error)));
    }
  }

  /** The selected projected entities and their projected points, unlinked from their source. */
  projectedSelection(): SketchEntity[] {
    const view = this.source.view();
    const chosen = new Map<string, SketchEntity>();
    for (const id of sketchState().selection) {
      const e = view.entities.get(id);
      if (!e?.projected_from || isReserved(id)) continue;
      chosen.set(id, e);
      for (const p of definingPoints(e)) {
        const point = view.entities.get(p);
        if (point?.projected_from) chosen.set(p, point);
      }
    }
    return [...chosen.values()];
  }

  async breakLink(): Promise<void> {
    const s = sketchState();
    const targets = this.projectedSelection();
    if (targets.length === 0) {
      mainState().toast("info", ACTION_TEXTS.selectProjected);
      return;
    }
    const done = await this.pipeline.applyGroup(
      targets.map((e) => ({
        op: "sketch.edit_entity",
        sketch_id: s.sketchId,
        entity: { ...e, projected_from: null },
      })),
    );
    if (done > 0) mainState().toast("info", ACTION_TEXTS.linkBroken(done));
  }
}
