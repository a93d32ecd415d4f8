// The palette's tools in the open sketch: switching between them, the creation tools' clicks
// turned into plans (shown at once as pending geometry, then sent as one undo step), and the
// constraint tools' picks.

import { mainState } from "../store";
import { constraintToolType, type ConstraintType, type RulePick } from "./constraintRules";
import type { EditPipeline } from "./edits";
import type { Vec2 } from "./geometry";
import type { ModifyWiring } from "./modify/wiring";
import { isModifyTool } from "./modify/ops";
import type { OverlayScale } from "./overlayScale";
import { constraintClick, constraintFromSelection, DIMENSION_PROMPT, firstRequest } from "./pickTools";
import { IdAllocator, type ToolPlan } from "./plan";
import { filterConstraints } from "./sessionBackend";
import type { SketchEntity } from "./sketchRecord";
import { toolMode } from "./sketchModes";
import type { SketchSource } from "./sketchSource";
import { sketchState } from "./store";
import { createTool, type ToolContext, type ToolPreview } from "./tools";

export class ToolRunner {
  constructor(
    private readonly source: SketchSource,
    private readonly scale: OverlayScale,
    private readonly pipeline: EditPipeline,
    private readonly modify: ModifyWiring,
  ) {}

  /**
   * Switches the tool: the creation tool in progress is escaped, picks, value box and modify
   * record are dropped. A constraint tool whose constraint the selection already forms adds it
   * at once and goes back to select. Read-only sketches keep the select tool.
   */
  setTool(id: string): void {
    const s = sketchState();
    if (s.sketchId === null || toolMode(id) === null) return;
    if (s.readOnly && id !== "select") return;
    s.creation?.escape();
    this.modify.stop();
    const creation = createTool(id);
    let prompt = creation?.prompt ?? "";
    if (id === "dimension") prompt = DIMENSION_PROMPT;
    const constraintType = constraintToolType(id);
    if (constraintType) {
      const constraint = constraintFromSelection(constraintType, this.rulePicks(s.selection));
      if (constraint) {
        s.transition("tool", {
          tool: "select",
          creation: null,
          picks: [],
          dimInput: null,
          edit: null,
          prompt: "",
          selection: [],
        });
        void this.pipeline.runOps([{ op: "sketch.add_constraint", sketch_id: s.sketchId, constraint }]);
        return;
      }
      prompt = firstRequest(constraintType);
    }
    s.transition("tool", { tool: id, creation, picks: [], dimInput: null, edit: null, prompt });
    if (isModifyTool(id)) this.modify.start(id);
  }

  /** The ribbon's press on a tool: a second press on the current tool goes back to select. */
  chooseTool(id: string): void {
    this.setTool(sketchState().tool === id ? "select" : id);
  }

  /** Entities as the constraint rules see them: the id and the entity type. */
  private rulePicks(ids: readonly string[]): RulePick[] {
    const view = this.source.view();
    return ids.flatMap((id) => {
      const type = view.entities.get(id)?.type;
      return type ? [{ id, type }] : [];
    });
  }

  /** A constraint tool's click: the nearest geometry (references too) joins the picks. */
  constraintPick(p: Vec2): void {
    const s = sketchState();
    const type: ConstraintType | null = constraintToolType(s.tool);
    const hit = this.source.view().pick(p, this.scale.tolerance());
    const pick = hit ? this.rulePicks([hit.id])[0] : undefined;
    if (!type || !pick || s.sketchId === null) return;
    const click = constraintClick(s.sketchId, type, s.picks, pick);
    s.set({ picks: click.picks, prompt: click.prompt });
    if (click.toast) mainState().toast("info", click.toast);
    if (click.op) void this.pipeline.runOps([click.op]);
  }

  private toolContext(): ToolContext {
    const view = this.source.view();
    const s = sketchState();
    return {
      view,
      alloc: new IdAllocator(view.entities.keys()),
      construction: s.construction,
      tol: this.scale.tolerance(),
      grid: this.scale.gridStep(),
      polygonSides: s.polygonSides,
      conicRho: s.conicRho,
    };
  }

  /** The creation tool's preview at the cursor; none while geometry is dragged. */
  preview(): ToolPreview | null {
    const { creation, cursor, drag } = sketchState();
    if (!creation || !cursor || drag) return null;
    return creation.preview(this.toolContext(), cursor);
  }

  /** A creation tool's click. */
  click(p: Vec2): void {
    const creation = sketchState().creation;
    if (creation) this.commit(creation.click(this.toolContext(), p));
  }

  /** Enter or a double click: a chain or a spline ends (a spline with two or more points is made). */
  finish(): void {
    const { creation, readOnly } = sketchState();
    if (!creation || readOnly) return;
    this.commit(creation.finish(this.toolContext()));
  }

  /**
   * The tool's clicks changed (its prompt with them); a plan's entities show at once as pending
   * geometry and leave it once the backend answered the group.
   */
  private commit(plan: ToolPlan | null): void {
    const s = sketchState();
    s.set((st) => ({ prompt: st.creation?.prompt ?? st.prompt }));
    if (!plan || s.sketchId === null) return;
    const sketchId = s.sketchId;
    s.set((st) => ({ pending: [...st.pending, ...plan.entities] }));
    const ids = new Set(plan.entities.map((e) => e.id));
    void this.pipeline
      .commitPlan(sketchId, plan, (p) => filterConstraints(sketchId, p))
      .finally(() => {
        sketchState().set((st) => ({
          pending: st.pending.filter((e: SketchEntity) => !ids.has(e.id)),
          prompt: st.creation?.prompt ?? st.prompt,
        }));
      });
  }
}
