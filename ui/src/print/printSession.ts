// The Print workspace's session: reads the plate of the current job, talks to
// the backend (job, plate and part operations, the `am.*` methods, settings and
// profiles), places and edits parts, and runs the overhang check.
import { errorText } from "../base/errors";
import { type ApplyResult, call, type JsonRecord, type Method, rpc } from "../backend";
import { rejectionText } from "../schema";
import { buildSpace, type BuildSpace } from "./buildSpace";
import {
  anglesOf,
  arrangementMatrix,
  centred,
  copyNames,
  copyShifts,
  dropped,
  laidFlat,
  mirrored,
  movedTo,
  overhangDirection,
  reset,
  rotatedTo,
  rowMatrices,
  scaledTo,
  PART_SPACING,
} from "./partActions";
import {
  boxOf,
  buildChecks,
  csysFrame,
  partLabel,
  partMatches,
  placeParts,
  printable,
  readJobs,
  unionBoxes,
  type BuildJob,
  type PlacedPart,
  type Plate,
  type PrintBody,
  type PrintPart,
  type Problem,
  type ProfileKind,
  PROFILE_KINDS,
} from "./plateModel";
import { pagePrintHost, type PrintHost } from "./printHost";
import { currentJob, currentPlate, printState, resolvedKey, type OverhangResult } from "./printStore";
import { PRINT_TEXTS } from "./printTexts";
import {
  defaultProfiles,
  settingsUpdate,
  type Profile,
  type ResolvedProfile,
  type SettingsSchema,
} from "./settingsRules";
import {
  decodeTransform,
  effectiveMatrix,
  encodeTransform,
  storedMatrix,
  translated,
  type Matrix,
} from "./transforms";
import type { ColorMap } from "../viewport";

export const PRINT_TIMEOUT_MS = 60_000;
export const OVERHANG_TIMEOUT_MS = 120_000;
export const OVERHANG_DELAY_MS = 250;

export interface PlateView {
  jobs: BuildJob[];
  job: BuildJob | null;
  plate: Plate | null;
  space: BuildSpace;
  bodies: PrintBody[];
  placed: PlacedPart[];
  problems: Problem[];
}

export interface Candidate {
  body?: string;
  occurrence?: string;
  name: string;
}

type Op = { op: string; [key: string]: unknown };

interface Timers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const record = (v: unknown): Record<string, unknown> =>
  v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {};

export class PrintSession {
  private readonly host: () => PrintHost;
  private readonly timers: Timers;
  /** Failures already told on this connection, by the text's kind ("settings", "profiles:fff"). */
  private readonly told = new Set<string>();
  private schemaAsked: Promise<void> | null = null;
  private readonly profilesAsked = new Map<string, Promise<void>>();
  private readonly resolving = new Map<string, Promise<ResolvedProfile | null>>();
  /** Profiles the backend could not give on this connection: not asked again until asked afresh. */
  private readonly unresolved = new Set<string>();
  private overhangTimer: unknown = null;
  private overhangRun = 0;
  private memo: { key: unknown[]; view: PlateView } | null = null;

  constructor(options: { host?: () => PrintHost; timers?: Timers } = {}) {
    this.host = options.host ?? (() => pagePrintHost);
    this.timers = options.timers ?? {
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    };
  }

  /** A new connection may tell its failures again and asks again. */
  reconnected(): void {
    this.told.clear();
    this.schemaAsked = null;
    this.profilesAsked.clear();
    this.unresolved.clear();
  }

  // ---------------------------------------------------------------------------
  // The plate

  view(): PlateView {
    const host = this.host();
    const state = printState();
    const doc = host.document();
    const bodies = host.bodies();
    const key = [doc?.build_jobs, bodies, state.jobId, state.plateId, state.draft, state.resolved];
    if (this.memo && this.memo.key.every((k, i) => k === key[i])) return this.memo.view;
    const jobs = readJobs(doc?.build_jobs);
    const job = currentJob(jobs, state.jobId);
    const plate = currentPlate(job, state.plateId);
    const space = buildSpace(this.values(job?.machine ?? null));
    const placed = placeParts(plate, bodies, space, state.draft);
    const view = { jobs, job, plate, space, bodies, placed, problems: buildChecks(placed, space) };
    this.memo = { key, view };
    return view;
  }

  /** A profile's resolved values as far as they came. */
  values(ref: { id: string; version?: number } | null): Record<string, unknown> {
    if (!ref) return {};
    return printState().resolved[resolvedKey(ref.id, ref.version)]?.values ?? {};
  }

  // ---------------------------------------------------------------------------
  // Backend

  private async method(
    m: Method<string, JsonRecord, JsonRecord>,
    params: Record<string, unknown>,
  ): Promise<Record<string, unknown> | null> {
    const host = this.host();
    try {
      const answer = await call(host, m, params, PRINT_TIMEOUT_MS);
      if (answer.ok === false) {
        host.toast("error", rejectionText(answer));
        return null;
      }
      await host.refreshDoc();
      return record(answer.report);
    } catch (error) {
      host.toast("error", rejectionText(error));
      return null;
    }
  }

  private async operation(op: Op): Promise<Record<string, unknown> | null> {
    const host = this.host();
    let result: ApplyResult;
    try {
      result = await host.apply(op);
    } catch (error) {
      host.toast("error", rejectionText(error));
      return null;
    }
    if (!result.ok) {
      host.toast("error", rejectionText(result));
      return null;
    }
    return record(result.report);
  }

  private tell(kind: string, text: string) {
    if (this.told.has(kind)) return;
    this.told.add(kind);
    this.host().toast("error", text);
  }

  loadSchema(): Promise<void> {
    if (printState().schema) return Promise.resolve();
    this.schemaAsked ??= (async () => {
      try {
        const schema = await call(this.host(), rpc.am.settings_schema, {}, PRINT_TIMEOUT_MS);
        printState().set({
          schema: {
            settings: Array.isArray(schema.settings) ? (schema.settings as SettingsSchema["settings"]) : [],
            families: Array.isArray(schema.families) ? (schema.families as SettingsSchema["families"]) : [],
          },
        });
      } catch (error) {
        this.tell("settings", PRINT_TEXTS.settingsFailed(errorText(error)));
      }
    })();
    return this.schemaAsked;
  }

  loadProfiles(family: string, fresh = false): Promise<void> {
    const asked = this.profilesAsked.get(family);
    if (asked && !fresh) return asked;
    const run = (async () => {
      try {
        const answer = await call(this.host(), rpc.am.profiles, { family }, PRINT_TIMEOUT_MS);
        const list = Array.isArray(answer.profiles) ? (answer.profiles as Profile[]) : [];
        printState().set({ profiles: { ...printState().profiles, [family]: list } });
      } catch (error) {
        this.tell("profiles:" + family, PRINT_TEXTS.profilesFailed(errorText(error)));
      }
    })();
    this.profilesAsked.set(family, run);
    return run;
  }

  /** A resolved profile, kept per id and version; a failure gives none. */
  resolve(id: string, version?: number | null, fresh = false): Promise<ResolvedProfile | null> {
    const key = resolvedKey(id, version);
    const kept = printState().resolved[key];
    if (kept && !fresh) return Promise.resolve(kept);
    const asking = this.resolving.get(key);
    if (asking && !fresh) return asking;
    if (this.unresolved.has(key) && !fresh) return Promise.resolve(null);
    const run = (async () => {
      try {
        const params = { id, version: version ?? undefined };
        const answer = await call(this.host(), rpc.am.profile_get, params, PRINT_TIMEOUT_MS);
        if (!answer.profile) {
          this.unresolved.add(key);
          return null;
        }
        this.unresolved.delete(key);
        const resolved = answer as unknown as ResolvedProfile;
        printState().set({ resolved: { ...printState().resolved, [key]: resolved } });
        return resolved;
      } catch {
        this.unresolved.add(key);
        return null;
      } finally {
        this.resolving.delete(key);
      }
    })();
    this.resolving.set(key, run);
    return run;
  }

  /** What the current job needs: the schema, its family's profiles and its three profiles resolved. */
  follow(): void {
    void this.loadSchema();
    const job = this.view().job;
    void this.loadProfiles(job?.family ?? "fff");
    if (!job) return;
    for (const kind of PROFILE_KINDS) {
      const ref = job[kind];
      if (ref) void this.resolve(ref.id, ref.version);
    }
  }

  async createProfile(params: {
    kind: ProfileKind;
    family: string;
    name: string;
    settings: Record<string, unknown>;
    inherits: string | null;
  }): Promise<string | null> {
    return this.profileCall(rpc.am.profile_create, params, params.family);
  }

  async updateProfile(
    profile: { id: string; version?: number; family: string },
    name: string,
    before: Record<string, unknown>,
    own: Record<string, unknown>,
  ): Promise<string | null> {
    const params: Record<string, unknown> = { id: profile.id, name, settings: settingsUpdate(before, own) };
    if (profile.version !== undefined) params.expected_version = profile.version;
    return this.profileCall(rpc.am.profile_update, params, profile.family);
  }

  private async profileCall(
    m: Method<string, JsonRecord, JsonRecord>,
    params: Record<string, unknown>,
    family: string,
  ) {
    const host = this.host();
    try {
      const answer = await call(host, m, params, PRINT_TIMEOUT_MS);
      const id = record(answer.profile).id;
      printState().set({ resolved: {} });
      await this.loadProfiles(family, true);
      return typeof id === "string" ? id : null;
    } catch (error) {
      host.toast("error", errorText(error));
      return null;
    }
  }

  // ---------------------------------------------------------------------------
  // Jobs and plates

  async createJob(name: string, family: string): Promise<string | null> {
    const host = this.host();
    await this.loadProfiles(family);
    const defaults = defaultProfiles(printState().profiles[family] ?? []);
    const params: Record<string, unknown> = { doc_id: host.docId(), family, name };
    for (const kind of PROFILE_KINDS) params[kind] = defaults[kind] ? { id: defaults[kind] } : null;
    const report = await this.method(rpc.am.job_create, params);
    if (!report) return null;
    const jobId = typeof report.job_id === "string" ? report.job_id : null;
    const plates = Array.isArray(report.plate_ids) ? report.plate_ids : [];
    printState().set({ jobId, plateId: typeof plates[0] === "string" ? plates[0] : null, partId: null });
    return jobId;
  }

  async setJobProfile(job: BuildJob, kind: ProfileKind, id: string): Promise<boolean> {
    return (
      (await this.method(rpc.am.job_update, {
        doc_id: this.host().docId(),
        job_id: job.id,
        [kind]: { id },
      })) !== null
    );
  }

  async setJobOverride(job: BuildJob, key: string, value: unknown): Promise<boolean> {
    const params = { doc_id: this.host().docId(), job_id: job.id, overrides: { [key]: value } };
    return (await this.method(rpc.am.job_update, params)) !== null;
  }

  async renameJob(job: BuildJob, name: string): Promise<void> {
    if (name.trim() === "" || name === job.name) return;
    await this.operation({ op: "am.job_update", job_id: job.id, name });
  }

  async deleteJob(job: BuildJob): Promise<void> {
    const current = this.view().job?.id === job.id;
    if ((await this.operation({ op: "am.job_delete", job_id: job.id })) && current)
      printState().set({ jobId: null, plateId: null, partId: null });
  }

  async addPlate(job: BuildJob): Promise<void> {
    const report = await this.operation({
      op: "am.plate_add",
      job_id: job.id,
      plate: { name: "Plate " + (job.plates.length + 1) },
    });
    if (report && typeof report.plate_id === "string")
      printState().set({ plateId: report.plate_id, partId: null });
  }

  async renamePlate(job: BuildJob, plate: Plate, name: string): Promise<void> {
    if (name.trim() === "" || name === plate.name) return;
    await this.operation({ op: "am.plate_update", job_id: job.id, plate_id: plate.id, name });
  }

  async deletePlate(job: BuildJob, plate: Plate): Promise<void> {
    if (!(await this.operation({ op: "am.plate_delete", job_id: job.id, plate_id: plate.id }))) return;
    const rest = job.plates.filter((p) => p.id !== plate.id);
    printState().set({ plateId: rest[0]?.id ?? null, partId: null });
  }

  // ---------------------------------------------------------------------------
  // Adding parts

  /** The selected bodies that are printable and not already a part's. */
  selectedCandidates(selected: readonly string[]): Candidate[] {
    const { bodies, plate } = this.view();
    const taken = new Set((plate?.parts ?? []).map((p) => p.body).filter(Boolean));
    const out: Candidate[] = [];
    for (const id of new Set(selected)) {
      const body = bodies.find((b) => b.meta.id === id);
      if (!body || !printable(body) || taken.has(id)) continue;
      out.push({ body: id, name: body.meta.name ?? id });
    }
    return out;
  }

  /** Every printable body no part of the plate matches: one per top-level instance, else one per body. */
  modelCandidates(): Candidate[] {
    const { bodies, plate } = this.view();
    const parts = plate?.parts ?? [];
    const out: Candidate[] = [];
    for (const body of bodies) {
      if (!printable(body) || parts.some((p) => partMatches(p, body))) continue;
      const occurrence = body.meta.occurrence_id;
      if (occurrence) {
        const top = occurrence.split("/")[0];
        if (!out.some((c) => c.occurrence === top)) out.push({ occurrence: top, name: top });
      } else out.push({ body: body.meta.id, name: body.meta.name ?? body.meta.id });
    }
    return out;
  }

  private candidateBodies(c: Candidate): PrintBody[] {
    const bodies = this.view().bodies.filter(printable);
    return bodies.filter((b) => partMatches({ id: "", body: c.body, occurrence: c.occurrence }, b));
  }

  /** The current job and plate; a new job "Build 1" of family "fff" when there is none. */
  private async target(): Promise<{ job: string; plate: string } | null> {
    let { job, plate } = this.view();
    if (!job) {
      if (!(await this.createJob(PRINT_TEXTS.defaultJobName(1), "fff"))) return null;
      ({ job, plate } = this.view());
    }
    return job && plate ? { job: job.id, plate: plate.id } : null;
  }

  async addSelected(selected: readonly string[]): Promise<void> {
    const candidates = this.selectedCandidates(selected);
    if (candidates.length === 0) {
      this.host().toast("info", PRINT_TEXTS.selectFirst);
      return;
    }
    await this.addRow(candidates);
  }

  async addAll(): Promise<void> {
    const candidates = this.modelCandidates();
    if (candidates.length === 0) {
      this.host().toast("info", PRINT_TEXTS.allPlaced);
      return;
    }
    const target = await this.target();
    if (!target) return;
    const bodies = candidates.map((c) => this.candidateBodies(c));
    const union = unionBoxes(bodies.map((b) => boxOf(b, [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])));
    const matrix = arrangementMatrix(union, this.view().space.centre);
    await this.addParts(
      target,
      candidates.map((c) => ({ ...this.source(c), name: c.name, transform: encodeTransform(matrix) })),
    );
  }

  /** Candidates in a row along X, centred on the plate. */
  async addRow(candidates: readonly Candidate[]): Promise<void> {
    const target = await this.target();
    if (!target) return;
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const boxes = candidates.map((c) => boxOf(this.candidateBodies(c), identity));
    const matrices = rowMatrices(boxes, this.view().space.centre);
    await this.addParts(
      target,
      candidates.map((c, i) => ({
        ...this.source(c),
        name: c.name,
        transform: encodeTransform(matrices[i]),
      })),
    );
  }

  private source = (c: Candidate) => (c.body !== undefined ? { body: c.body } : { occurrence: c.occurrence });

  private async addParts(
    target: { job: string; plate: string },
    parts: Record<string, unknown>[],
  ): Promise<void> {
    const report = await this.operation({
      op: "am.part_add",
      job_id: target.job,
      plate_id: target.plate,
      parts,
    });
    const ids = Array.isArray(report?.part_ids) ? report.part_ids : [];
    const last = ids[ids.length - 1];
    if (typeof last === "string") printState().set({ partId: last });
  }

  async removePart(partId: string): Promise<void> {
    const job = this.view().job;
    if (!job) return;
    if (
      (await this.operation({ op: "am.part_remove", job_id: job.id, part_ids: [partId] })) &&
      printState().partId === partId
    )
      printState().set({ partId: null });
  }

  // ---------------------------------------------------------------------------
  // Editing parts

  placed(partId: string | null = printState().partId): PlacedPart | null {
    return this.view().placed.find((p) => p.id === partId) ?? null;
  }

  /** Stores a new matrix for a part (through its coordinate system, when it has one). */
  async storeMatrix(partId: string, matrix: readonly number[]): Promise<boolean> {
    const { job, bodies } = this.view();
    const part = this.placed(partId)?.part;
    if (!job || !part) return false;
    const stored = storedMatrix(matrix, csysFrame(part.csys, bodies));
    return (
      (await this.operation({
        op: "am.part_update",
        job_id: job.id,
        part_id: partId,
        transform: encodeTransform(stored),
      })) !== null
    );
  }

  /** Runs a placement on the selected part, whose body must be shown. */
  async edit(
    change: (p: PlacedPart, boxAt: (m: readonly number[]) => ReturnType<typeof boxOf>) => Matrix | null,
  ): Promise<boolean> {
    const p = this.placed();
    if (!p) return false;
    const host = this.host();
    if (p.bodies.length === 0 || !p.bodies.some((b) => host.bodyShown(b.meta.id))) {
      host.toast("error", PRINT_TEXTS.notShown(p.label));
      return false;
    }
    const next = change(p, (m) => boxOf(p.bodies, m));
    return next ? this.storeMatrix(p.id, next) : false;
  }

  drop = () => this.edit((p, at) => dropped(p.matrix, at));
  centre = () => this.edit((p, at) => centred(p.matrix, at, this.view().space.centre));
  mirror = (axis: 0 | 1 | 2) => this.edit((p, at) => mirrored(p.matrix, axis, at));
  scale = (s: number) => this.edit((p, at) => (s > 0 ? scaledTo(p.matrix, s, at) : null));
  layFlat = (normal: readonly number[]) => this.edit((p, at) => laidFlat(p.matrix, normal, at));
  moveTo = (position: readonly number[]) => this.edit((p) => movedTo(p.matrix, p.box, position));
  rotateTo = (angles: readonly number[]) => this.edit((p, at) => rotatedTo(p.matrix, angles, at));
  resetOrientation = () => this.edit((p, at) => reset(p.matrix, at));
  angles = (p: PlacedPart) => anglesOf(p.matrix);

  /**
   * Re-expresses the part in a coordinate system's frame (or as modelled): its
   * stored placement now applies to the body as seen from that frame; then it
   * is centred on the plate and dropped.
   */
  async orientBy(csys: string | null): Promise<void> {
    const { job, bodies, space } = this.view();
    const p = this.placed();
    if (!job || !p) return;
    const frame = csysFrame(csys ?? undefined, bodies);
    const effective = effectiveMatrix(decodeTransform(p.part.transform), frame);
    const matrix = centred(effective, (m) => boxOf(p.bodies, m), space.centre);
    await this.operation({
      op: "am.part_update",
      job_id: job.id,
      part_id: p.id,
      transform: encodeTransform(storedMatrix(matrix, frame)),
      ...(csys && frame ? { csys } : { clear_csys: true }),
    });
  }

  async renamePart(part: PrintPart, name: string): Promise<void> {
    const job = this.view().job;
    if (!job || name.trim() === "" || name === part.name) return;
    await this.operation({ op: "am.part_update", job_id: job.id, part_id: part.id, name });
  }

  async movePartToPlate(part: PrintPart, plateId: string): Promise<void> {
    const job = this.view().job;
    if (!job) return;
    if (await this.operation({ op: "am.part_update", job_id: job.id, part_id: part.id, plate_id: plateId }))
      printState().set({ plateId });
  }

  async setPartOverride(part: PrintPart, key: string, value: unknown): Promise<boolean> {
    const job = this.view().job;
    if (!job) return false;
    return (
      (await this.operation({
        op: "am.part_update",
        job_id: job.id,
        part_id: part.id,
        overrides: { [key]: value },
      })) !== null
    );
  }

  /** n copies of the selected part along +X. */
  async copies(n: number): Promise<void> {
    const { job, plate } = this.view();
    const p = this.placed();
    if (!job || !plate || !p || n < 1) return;
    const spacingValue =
      job.overrides.part_spacing ??
      this.values(job.process).part_spacing ??
      this.values(job.material).part_spacing;
    const spacing = typeof spacingValue === "number" ? spacingValue : PART_SPACING;
    const taken = job.plates.flatMap((pl) => pl.parts.map(partLabel));
    const names = copyNames(p.label, taken, n);
    const frame = csysFrame(p.part.csys, this.view().bodies);
    const parts = copyShifts(p.box, spacing, n).map((dx, k) => ({
      ...(p.part.body !== undefined ? { body: p.part.body } : { occurrence: p.part.occurrence }),
      name: names[k],
      transform: encodeTransform(storedMatrix(translated(p.matrix, [dx, 0, 0]), frame)),
      ...(p.part.csys ? { csys: p.part.csys } : {}),
      ...(p.part.overrides ? { overrides: p.part.overrides } : {}),
    }));
    await this.addParts({ job: job.id, plate: plate.id }, parts);
  }

  // ---------------------------------------------------------------------------
  // Overhangs

  /** After the placed parts change: a check 250 ms after the last change, none while dragging. */
  scheduleOverhangs(): void {
    if (this.overhangTimer !== null) this.timers.clearTimeout(this.overhangTimer);
    this.overhangTimer = null;
    const state = printState();
    if (!state.overhangs || state.draft) return;
    this.overhangTimer = this.timers.setTimeout(() => {
      this.overhangTimer = null;
      void this.checkOverhangs();
    }, OVERHANG_DELAY_MS);
  }

  async checkOverhangs(): Promise<void> {
    const run = ++this.overhangRun;
    const host = this.host();
    const placed = this.view().placed.filter((p) => p.bodies.length > 0);
    const results: Record<string, OverhangResult> = {};
    const maps: { map: ColorMap; matrix: number[] }[] = [];
    await Promise.all(
      placed.map(async (p) => {
        try {
          const answer = await call(
            host,
            rpc.inspect.overhang,
            {
              doc_id: host.docId(),
              bodies: p.bodies.map((b) => b.meta.id),
              direction: overhangDirection(p.matrix),
              map: true,
            },
            OVERHANG_TIMEOUT_MS,
          );
          const map =
            answer.map && Array.isArray(record(answer.map).bodies) ? (answer.map as ColorMap) : null;
          results[p.id] = {
            ok: answer.ok !== false,
            summary: typeof answer.summary === "string" ? answer.summary : "",
            map,
          };
          if (map) maps.push({ map, matrix: p.matrix });
        } catch {
          // A part whose check fails shows no result.
        }
      }),
    );
    if (run !== this.overhangRun || !printState().overhangs) return;
    printState().set({ overhangResults: results });
    return void this.onMap?.(mergedMap(maps));
  }

  /** Where the merged colour map goes (the scene layer store in the page). */
  onMap: ((map: ColorMap | null) => void) | null = null;

  stopOverhangs(): void {
    if (this.overhangTimer !== null) this.timers.clearTimeout(this.overhangTimer);
    this.overhangTimer = null;
    this.overhangRun++;
    printState().set({ overhangResults: {} });
    this.onMap?.(null);
  }
}

/** One colour map of many: the first map's settings, every map's bodies with their part's matrix. */
export function mergedMap(maps: readonly { map: ColorMap; matrix: number[] }[]): ColorMap | null {
  if (maps.length === 0) return null;
  const [first] = maps;
  return {
    ...first.map,
    bodies: maps.flatMap(({ map, matrix }) => map.bodies.map((b) => ({ ...b, matrix }))),
  };
}

let session: PrintSession | null = null;

export function printSession(): PrintSession {
  return (session ??= new PrintSession());
}
