// One open feature dialog: its inputs, name and errors, the debounced preview,
// applying with the commit hold, and closing. The panel component is a thin
// view over it; the session and the stores it talks to are passed in, so the
// whole behaviour runs in tests with a fake session and fake timers.

import { errorText } from "../base/errors";
import { previewExpression, type ExprScope } from "../expr";
import { collectExpressions, validate, type FieldError } from "../forms/validate";
import { fieldList, firstSelectionField, type ListedField } from "../forms/fields";
import { pathKey, setAtPath, type Path } from "../forms/paths";
import { formInputId } from "../forms/selectionFieldModel";
import {
  featureInputsSchema,
  featureTypeDisplayName,
  featureTypeEntry,
  type OpError,
  type OpsSchema,
  type PreviewKind,
  type SchemaNode,
} from "../schema";
import {
  buildOp,
  createInputs,
  DIALOG_TEXTS,
  editInputs,
  INVALID_INPUT,
  localOpErrors,
  newFeatureId,
  PREVIEW_DEBOUNCE_MS,
  previewKind,
  revealedSketches,
  ROOT_PATH,
  type DialogFeature,
  type FeatureDialogRequest,
} from "./logic";

export interface ApplyAnswer {
  ok: boolean;
  revision?: number;
  errors?: OpError[];
  op?: Record<string, unknown> | null;
}

/** The parts of the backend session the dialog uses. */
export interface DialogSession {
  readonly canPreview: boolean;
  preview(op: Record<string, unknown>, kind: PreviewKind): Promise<unknown>;
  stalePreview(): void;
  clearPreview(): void;
  apply(op: Record<string, unknown>): Promise<ApplyAnswer>;
  commitPreview(revision: number): void;
}

/** What the dialog changes outside itself: the main store and the input registry. */
export interface DialogHost {
  selectFeature(id: string): void;
  close(): void;
  reveal(ids: string[]): void;
  arm(inputId: string): void;
  /** Disarms an armed selection input; answers whether there was one. */
  disarm(): boolean;
  clearHighlights(): void;
}

export interface DialogDocument {
  features?: readonly DialogFeature[] | null;
}

export interface DialogSetupInput {
  schema: OpsSchema;
  doc: DialogDocument | null;
  request: FeatureDialogRequest;
  scope: ExprScope;
}

export type DialogSetup =
  | { ok: false; title: string; text: string }
  | {
      ok: true;
      mode: "create" | "edit";
      type: string;
      title: string;
      layoutKey: string;
      definition: SchemaNode;
      featureId: string;
      originalName: string;
    };

export interface DialogState {
  inputs: Record<string, unknown>;
  name: string;
  errors: OpError[];
  busy: boolean;
  committed: boolean;
  /** A preview waits for the debounce. */
  queued: boolean;
  /** Expression texts that do not evaluate: OK reports them at their fields and sends nothing. */
  badExpressions: FieldError[];
  fields: ListedField[];
}

export function dialogSetup(input: DialogSetupInput, random?: (b: Uint8Array) => Uint8Array): DialogSetup {
  const { schema, doc, request } = input;
  const feature =
    request.mode === "edit" ? (doc?.features ?? []).find((f) => f.id === request.featureId) : undefined;
  const type = request.mode === "edit" ? feature?.inputs.type : request.featureType;
  const entry = typeof type === "string" ? featureTypeEntry(schema, type) : undefined;
  const definition = typeof type === "string" && entry ? featureInputsSchema(schema, type) : undefined;
  if (type === undefined || !entry || !definition) {
    const what = request.mode === "edit" ? request.featureId : request.featureType;
    return { ok: false, title: DIALOG_TEXTS.fallbackTitle, text: DIALOG_TEXTS.unknown(what) };
  }
  return {
    ok: true,
    mode: request.mode,
    type,
    title: feature ? DIALOG_TEXTS.editTitle(feature.name) : entry.title || featureTypeDisplayName(type),
    layoutKey: "feature." + type,
    definition,
    featureId: feature ? feature.id : newFeatureId(random),
    originalName: feature?.name ?? "",
  };
}

export class FeatureDialogModel {
  readonly setup: DialogSetup;
  private state: DialogState;
  private readonly listeners = new Set<() => void>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastJson: string | null = null;
  private readonly initialInputs: Record<string, unknown>;
  private disposed = false;

  constructor(
    private readonly input: DialogSetupInput,
    private readonly session: DialogSession,
    private readonly host: DialogHost,
    random?: (b: Uint8Array) => Uint8Array,
  ) {
    this.setup = dialogSetup(input, random);
    let inputs: Record<string, unknown> = {};
    if (this.setup.ok) {
      const setup = this.setup;
      const request = input.request;
      const feature = (input.doc?.features ?? []).find((f) => f.id === setup.featureId);
      inputs =
        request.mode === "edit" && feature
          ? editInputs(feature)
          : createInputs(
              setup.definition,
              input.schema.$defs,
              request.mode === "create" ? request.inputs : undefined,
            );
    }
    this.initialInputs = inputs;
    this.state = {
      inputs,
      name: "",
      errors: [],
      busy: false,
      committed: false,
      queued: false,
      ...this.derived(inputs),
    };
    if (this.setup.ok && this.setup.mode === "edit") this.state.name = this.setup.originalName;
  }

  getState = (): DialogState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(change: Partial<DialogState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private derived(inputs: Record<string, unknown>): Pick<DialogState, "fields" | "badExpressions"> {
    if (!this.setup.ok) return { fields: [], badExpressions: [] };
    const defs = this.input.schema.$defs;
    const fields = fieldList(inputs, this.setup.definition, defs, [...ROOT_PATH]);
    const drawn = new Set(fields.map((f) => pathKey(f.path)));
    const badExpressions: FieldError[] = [];
    for (const use of collectExpressions(inputs, this.setup.definition, defs)) {
      const path = [...ROOT_PATH, ...use.path];
      if (!drawn.has(pathKey(path))) continue;
      const preview = previewExpression(use.expr, use.kind, this.input.scope, use.variables, use.implicit);
      if (preview.bad) badExpressions.push({ path, message: preview.preview });
    }
    return { fields, badExpressions };
  }

  /** Arms the first selection field of a new feature and reveals referenced sketches. */
  open(): void {
    this.disposed = false;
    if (!this.setup.ok) return;
    if (this.setup.mode === "create") {
      const first = firstSelectionField(this.state.fields);
      if (first) this.host.arm(formInputId(pathKey(first.path)));
    }
    this.reveal();
    this.schedulePreview();
  }

  private reveal(): void {
    this.host.reveal(
      revealedSketches([this.initialInputs, this.state.inputs], this.input.doc?.features ?? []),
    );
  }

  /** Every change of the inputs empties the dialog's own errors and asks for a new preview. */
  setInputs(inputs: Record<string, unknown>): void {
    this.update({ inputs, errors: [], ...this.derived(inputs) });
    this.reveal();
    this.schedulePreview();
  }

  setAt(path: Path, value: unknown): void {
    const inner = path.slice(ROOT_PATH.length);
    this.setInputs(setAtPath(this.state.inputs, inner, value) as Record<string, unknown>);
  }

  setName(name: string): void {
    this.update({ name });
  }

  /** Local validation of the inputs at the root path, expressions included. */
  findings(): FieldError[] {
    if (!this.setup.ok) return [];
    const found = validate(this.state.inputs, this.setup.definition, this.input.schema.$defs, [...ROOT_PATH]);
    const reported = new Set(found.map((f) => pathKey(f.path)));
    return [...found, ...this.state.badExpressions.filter((e) => !reported.has(pathKey(e.path)))];
  }

  private op(forApply: boolean): Record<string, unknown> {
    const setup = this.setup as Extract<DialogSetup, { ok: true }>;
    return buildOp(forApply, {
      mode: setup.mode,
      featureId: setup.featureId,
      inputs: this.state.inputs,
      name: this.state.name,
      originalName: setup.originalName,
    });
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.state.queued) this.update({ queued: false });
  }

  private schedulePreview(): void {
    const json = JSON.stringify(this.state.inputs);
    if (json === this.lastJson) return;
    this.lastJson = json;
    if (!this.setup.ok || !this.session.canPreview) return;
    if (this.findings().length > 0) {
      this.cancelTimer();
      this.session.stalePreview();
      return;
    }
    this.cancelTimer();
    this.update({ queued: true });
    this.timer = setTimeout(() => {
      this.timer = null;
      this.update({ queued: false });
      if (this.disposed) return;
      this.session.preview(this.op(false), previewKind(this.state.inputs)).catch((error: unknown) => {
        console.warn("feature preview failed", error);
      });
    }, PREVIEW_DEBOUNCE_MS);
  }

  /**
   * Previews other inputs without taking them (a 3D sketch point being dragged); answers once the
   * preview is done, at once when nothing can preview.
   */
  async previewWith(inputs: Record<string, unknown>): Promise<void> {
    if (!this.setup.ok || !this.session.canPreview || this.disposed) return;
    const setup = this.setup;
    const op = buildOp(false, {
      mode: setup.mode,
      featureId: setup.featureId,
      inputs,
      name: this.state.name,
      originalName: setup.originalName,
    });
    await this.session.preview(op, previewKind(inputs));
  }

  async apply(): Promise<void> {
    if (!this.setup.ok || this.state.busy) return;
    const findings = this.findings();
    if (findings.length > 0) {
      this.update({ errors: localOpErrors(findings) });
      return;
    }
    this.update({ busy: true });
    try {
      const result = await this.session.apply(this.op(true));
      if (!result.ok) {
        const errors = result.errors && result.errors.length > 0 ? result.errors : [rejected()];
        this.update({ errors });
        return;
      }
      const applied = result.op?.feature_id;
      this.host.selectFeature(
        this.setup.mode === "edit"
          ? this.setup.featureId
          : typeof applied === "string"
            ? applied
            : this.setup.featureId,
      );
      this.update({ committed: true });
      if (typeof result.revision === "number") this.session.commitPreview(result.revision);
      this.host.close();
    } catch (error) {
      this.update({
        errors: [{ code: INVALID_INPUT, message: errorText(error) }],
      });
    } finally {
      this.update({ busy: false });
    }
  }

  /** Cancel closes without applying; not while OK's apply runs. */
  cancel(): boolean {
    if (this.state.busy) return false;
    this.host.close();
    return true;
  }

  /** Escape first disarms an armed selection input; a second one closes. */
  escape(): void {
    if (this.state.busy) return;
    if (this.host.disarm()) return;
    this.cancel();
  }

  /** The dialog went away: a preview that was not applied is cleared. */
  dispose(): void {
    this.disposed = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.lastJson = null;
    if (!this.state.committed) this.session.clearPreview();
    this.host.clearHighlights();
    this.host.reveal([]);
  }
}

function rejected(): OpError {
  return { code: INVALID_INPUT, message: DIALOG_TEXTS.rejected };
}
