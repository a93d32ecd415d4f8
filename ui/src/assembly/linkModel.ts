// A motion link being defined: two joint degrees coupled by a gear, rack and
// pinion, screw or cam; "Test A" turns the driving joint live through the
// backend's drag and shows where the driven one goes.
import { asRecord } from "../base/json";
import { rpc } from "../backend";
import { create } from "zustand";
import { errorText } from "../base/errors";
import { idleLive, LiveRequest, type LiveState } from "./liveRequest";
import {
  drivenKind,
  freshLink,
  jointDegrees,
  jointValueKey,
  linkComplete,
  linkFrom,
  linkRecord,
  valueText,
  type LinkDraft,
} from "./motionRecords";
import { readDragAnswer, type PlacementPreview } from "./placement";
import { ask, type PanelDeps } from "./recordPanel";

export const LINK_DELAY_MS = 60;

export const LINK_TEXTS = {
  notAccepted: "the link was not accepted (see the message)",
} as const;

export interface LinkAnswer {
  preview: PlacementPreview;
  /** The backend's complaint about the link, when it has one. */
  linkError: string | null;
}

export interface LinkState {
  draft: LinkDraft;
  editing: string | null;
  /** The driving angle tried, in degrees; null until "Test A" is moved. */
  test: number | null;
  live: LiveState<LinkAnswer>;
  saving: boolean;
  /** The last save's failure. */
  failed: string | null;
}

export class LinkModel {
  readonly use = create<LinkState>()(() => ({
    draft: freshLink(),
    editing: null,
    test: null,
    live: idleLive<LinkAnswer>(),
    saving: false,
    failed: null,
  }));
  readonly live: LiveRequest<LinkAnswer>;

  constructor(private readonly deps: PanelDeps) {
    this.live = new LiveRequest<LinkAnswer>(LINK_DELAY_MS, (live) => {
      this.use.setState({ live });
      if (live.result) deps.showMatrices(live.result.preview.world, live.result.preview.values);
      else if (live.error === null) deps.showMatrices(null);
    });
  }

  state(): LinkState {
    return this.use.getState();
  }

  start(stored: Record<string, unknown> | null): void {
    this.live.clear();
    const draft = stored ? linkFrom(stored) : freshLink();
    this.use.setState({ draft, editing: stored ? draft.id : null, test: null, saving: false, failed: null });
  }

  change(update: Partial<LinkDraft>): void {
    this.use.setState({ draft: { ...this.state().draft, ...update }, failed: null });
    this.refresh();
  }

  /** "Test A" at an angle in degrees. */
  setTest(degrees: number): void {
    this.use.setState({ test: degrees });
    this.refresh();
  }

  /** The joint that moves when joint A turns: its second origin's occurrence. */
  private movingOccurrence(jointId: string): string | null {
    const joint = (this.deps.doc()?.joints ?? []).find((j) => j.id === jointId) as
      { b?: { occurrence_id?: unknown } } | undefined;
    return typeof joint?.b?.occurrence_id === "string" ? joint.b.occurrence_id : null;
  }

  /** The drag's parameters for the test angle, or null while the link cannot be tried. */
  testParams(): Record<string, unknown> | null {
    const { draft, test } = this.state();
    if (test === null || draft.a.joint_id === "" || draft.b.joint_id === "" || !linkComplete(draft))
      return null;
    const key = jointValueKey(this.deps.doc(), draft.a.joint_id, draft.a.dof);
    return {
      occurrence_id: this.movingOccurrence(draft.a.joint_id),
      link: linkRecord(draft),
      joint_values: { [key]: (test * Math.PI) / 180 },
      continue_drag: false,
    };
  }

  refresh(): void {
    const params = this.testParams();
    if (!params) {
      this.live.clear();
      return;
    }
    this.live.schedule(async () => {
      const answer = asRecord(await ask(this.deps, rpc.assembly.drag, params));
      const errors = Array.isArray(answer.link_errors) ? answer.link_errors : [];
      return {
        preview: readDragAnswer(answer).preview,
        linkError: errors.length > 0 ? String(errors[0]) : null,
      };
    });
  }

  /** "B: " and where the driven degree went. */
  drivenText(): string | null {
    const { draft, live } = this.state();
    const preview = live.result?.preview;
    if (!preview) return null;
    const b = draft.b;
    const dof = b.dof ?? "";
    const value =
      preview.dofValues[b.joint_id]?.[dof] ??
      preview.values[jointValueKey(this.deps.doc(), b.joint_id, b.dof)] ??
      preview.values[b.joint_id];
    const kind =
      jointDegrees(this.deps.doc()).find(
        (d) => d.jointId === b.joint_id && (b.dof === null || d.dof === b.dof),
      )?.kind ?? drivenKind(draft.kind);
    return typeof value === "number" ? "B: " + valueText(value, kind) : null;
  }

  /** The error shown: the request's, the link's own, or the refused save. */
  errorShown(): string | null {
    const { live, failed } = this.state();
    return failed ?? live.error ?? live.result?.linkError ?? null;
  }

  canSave(): boolean {
    const { draft, saving } = this.state();
    return !saving && draft.a.joint_id !== "" && draft.b.joint_id !== "" && linkComplete(draft);
  }

  async commit(): Promise<boolean> {
    const host = this.deps.host();
    if (!host || !this.canSave()) return false;
    const { draft, editing } = this.state();
    const link = { ...linkRecord(draft), id: editing ?? "" };
    this.use.setState({ saving: true, failed: null });
    let ok = false;
    try {
      ok = await host.run({ op: editing === null ? "motion_link.create" : "motion_link.edit", link });
    } catch (error) {
      this.deps.toast("error", errorText(error));
    } finally {
      this.use.setState({ saving: false, failed: ok ? null : LINK_TEXTS.notAccepted });
    }
    return ok;
  }

  stop(): void {
    this.live.clear();
    this.deps.showMatrices(null);
  }
}
