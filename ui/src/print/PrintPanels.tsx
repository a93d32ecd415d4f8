// The Print workspace's floating panels: a new build job, the selected part,
// the job's settings and laying a part flat. The profile editor has a file of
// its own.
import { useState } from "react";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, FIELD } from "../ui/plainFields";
import { CommitField } from "./CommitField";
import { partLabel, problemsOf, type BuildJob, type PlacedPart } from "./plateModel";
import { positionOf, scaleOf } from "./partActions";
import { printSession, type PlateView } from "./printSession";
import { printState, usePrintStore } from "./printStore";
import { PRINT_TEXTS } from "./printTexts";
import { ProfileEditor } from "./ProfileEditor";
import { SettingsForm } from "./SettingsForm";
import { familyChoices, jobBase, type Layered } from "./settingsRules";
import { decompose } from "./transforms";
import { usePlateView } from "./usePlateView";

const fixed = (v: number, decimals: number) => String(Math.round(v * 10 ** decimals) / 10 ** decimals + 0);

function NewJobPanel({ jobs }: { jobs: number }) {
  const schema = usePrintStore((s) => s.schema);
  const [name, setName] = useState(PRINT_TEXTS.defaultJobName(jobs + 1));
  const [family, setFamily] = useState("fff");
  const [busy, setBusy] = useState(false);
  const close = () => printState().set({ dialog: null });
  return (
    <FloatingPanel
      title={PRINT_TEXTS.newJobTitle}
      layoutKey="am.new-job"
      placement="top-right"
      onClose={close}
      testId="print-new-job"
      footer={
        <div className="flex justify-end gap-2">
          <Button intent="secondary" size="sm" onPress={close}>
            Cancel
          </Button>
          <Button
            intent="primary"
            size="sm"
            isDisabled={busy || name.trim() === ""}
            onPress={async () => {
              setBusy(true);
              const id = await printSession().createJob(name.trim(), family);
              setBusy(false);
              if (id) close();
            }}
          >
            Create
          </Button>
        </div>
      }
    >
      <div className="flex w-72 flex-col gap-2">
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Name</span>
          <input aria-label="Name" className={FIELD} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Process</span>
          <Choice label="Process" value={family} options={familyChoices(schema)} onChange={setFamily} />
        </label>
        <p className="zorvi-caption text-fg-subtle">{PRINT_TEXTS.newJobNote}</p>
      </div>
    </FloatingPanel>
  );
}

/** The job base over its material and process profiles, as resolved so far. */
export function useJobBase(job: BuildJob, withOverrides = true): Layered {
  const resolved = usePrintStore((s) => s.resolved);
  const layer = (kind: "material" | "process") => {
    const ref = job[kind];
    const r = ref ? resolved[ref.id + "@" + (ref.version ?? "")] : undefined;
    return r ? { name: r.profile.name, values: r.values } : null;
  };
  return jobBase(layer("material"), layer("process"), withOverrides ? job.overrides : {});
}

function JobSettingsPanel({ job }: { job: BuildJob }) {
  const base = useJobBase(job, false);
  const count = Object.keys(job.overrides).length;
  return (
    <FloatingPanel
      title={"Settings: " + job.name}
      label="Build job settings"
      layoutKey="am.job"
      placement="bottom-right"
      onClose={() => printState().set({ jobPanel: false })}
      testId="print-job-settings"
    >
      <div className="flex w-80 flex-col gap-2">
        <p className="zorvi-caption text-fg-subtle">
          {"Material and process settings of the whole job, over its profiles (" +
            count +
            " set). Machine settings come from the machine profile."}
        </p>
        <SettingsForm
          label="Job settings"
          kinds={["material", "process"]}
          family={job.family}
          base={base}
          own={job.overrides}
          editable
          onSet={(key, value) => void printSession().setJobOverride(job, key, value)}
          onReset={(key) => void printSession().setJobOverride(job, key, null)}
        />
      </div>
    </FloatingPanel>
  );
}

function Vector({
  label,
  values,
  decimals,
  onCommit,
}: {
  label: string;
  values: number[];
  decimals: number;
  onCommit(next: number[]): void;
}) {
  return (
    <div className="flex items-center gap-1">
      <span className="zorvi-caption w-16 text-fg-subtle">{label}</span>
      {["X", "Y", "Z"].map((axis, i) => (
        <CommitField
          key={axis}
          label={label + " " + axis}
          value={fixed(values[i], decimals)}
          className="w-20 tabular-nums"
          onCommit={(text) => {
            const n = Number(text);
            if (text.trim() === "" || !Number.isFinite(n)) return;
            const next = [...values];
            next[i] = n;
            onCommit(next);
          }}
        />
      ))}
    </div>
  );
}

function csysChoices(view: PlateView): [string, string][] {
  return view.bodies
    .filter((b) => b.meta.csys && b.meta.id.endsWith("/csys"))
    .map((b) => {
      const id = b.meta.id.slice(0, -"/csys".length);
      return [id, b.meta.name ?? id];
    });
}

function PartPanel({ view, placed }: { view: PlateView; placed: PlacedPart }) {
  const job = view.job!;
  const results = usePrintStore((s) => s.overhangResults[placed.id]);
  const [copies, setCopies] = useState("1");
  const base = useJobBase(job);
  const session = printSession();
  const part = placed.part;
  const parts = decompose(placed.matrix);
  const problems = problemsOf(view.problems, placed.id);
  const own = part.overrides ?? {};
  return (
    <FloatingPanel
      title={partLabel(part)}
      layoutKey="am.part"
      placement="top-right"
      onClose={() => printState().set({ partId: null })}
      testId="print-part"
    >
      <div className="flex w-80 flex-col gap-2">
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Name</span>
          <CommitField
            label="Name"
            value={part.name ?? ""}
            onCommit={(name) => void session.renamePart(part, name)}
          />
        </label>
        <span className="zorvi-caption text-fg-subtle">
          {"Source: " +
            (part.body !== undefined ? "body " + part.body : "instance " + (part.occurrence ?? ""))}
        </span>
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Orient by</span>
          <Choice
            label="Orient by"
            value={part.csys ?? ""}
            options={[["", PRINT_TEXTS.asModelled], ...csysChoices(view)]}
            onChange={(id) => void session.orientBy(id === "" ? null : id)}
          />
        </label>
        <Vector
          label="Position"
          values={positionOf(placed.matrix, placed.box)}
          decimals={3}
          onCommit={(p) => void session.moveTo(p)}
        />
        <Vector
          label="Rotation"
          values={session.angles(placed)}
          decimals={6}
          onCommit={(a) => void session.rotateTo(a)}
        />
        <div className="flex items-center gap-1">
          <span className="zorvi-caption w-16 text-fg-subtle">Scale</span>
          <CommitField
            label="Scale"
            unit="%"
            className="w-24 tabular-nums"
            value={fixed(scaleOf(placed.matrix) * 100, 2)}
            onCommit={(text) => {
              const n = Number(text);
              if (Number.isFinite(n) && n > 0) void session.scale(n / 100);
            }}
          />
          {parts.mirrored ? <span className="zorvi-caption text-fg-subtle">mirrored</span> : null}
        </div>
        <div className="flex flex-wrap gap-1">
          <Button intent="secondary" size="xs" onPress={() => printState().set({ layFlat: true })}>
            Lay flat…
          </Button>
          <Button intent="secondary" size="xs" onPress={() => void session.drop()}>
            Drop
          </Button>
          <Button intent="secondary" size="xs" onPress={() => void session.centre()}>
            Centre
          </Button>
          <Button intent="secondary" size="xs" onPress={() => void session.mirror(0)}>
            Mirror X
          </Button>
          <Button intent="secondary" size="xs" onPress={() => void session.mirror(1)}>
            Mirror Y
          </Button>
          <span title={PRINT_TEXTS.resetTip}>
            <Button intent="secondary" size="xs" onPress={() => void session.resetOrientation()}>
              Reset
            </Button>
          </span>
        </div>
        <div className="flex items-center gap-1">
          <span className="zorvi-caption w-16 text-fg-subtle">Copies</span>
          <input
            aria-label="Copies"
            type="number"
            min={1}
            max={50}
            className={FIELD + " w-16"}
            value={copies}
            onChange={(e) => setCopies(e.target.value)}
          />
          <Button
            intent="secondary"
            size="xs"
            onPress={() => {
              const n = Math.round(Number(copies));
              if (n >= 1 && n <= 50) void session.copies(n);
            }}
          >
            Add copies
          </Button>
        </div>
        {job.plates.length > 1 ? (
          <label className="flex flex-col gap-0.5">
            <span className="zorvi-caption text-fg-subtle">Plate</span>
            <Choice
              label="Plate"
              value={view.plate?.id ?? ""}
              options={job.plates.map((p) => [p.id, p.name ?? p.id] as const)}
              onChange={(id) => void session.movePartToPlate(part, id)}
            />
          </label>
        ) : null}
        {problems.map((p) => (
          <p key={p.code + (p.other ?? "")} role="alert" className="zorvi-caption text-warn">
            {p.message}
          </p>
        ))}
        {results ? <p className="zorvi-caption text-fg">{PRINT_TEXTS.overhangs(results.summary)}</p> : null}
        <p className="zorvi-caption text-fg-subtle">
          {"Settings of this part over the job's (" + Object.keys(own).length + " set)"}
        </p>
        <SettingsForm
          label="Part settings"
          kinds={["material", "process"]}
          family={job.family}
          base={base}
          own={own}
          editable
          onSet={(key, value) => void session.setPartOverride(part, key, value)}
          onReset={(key) => void session.setPartOverride(part, key, null)}
        />
      </div>
    </FloatingPanel>
  );
}

function LayFlatPanel() {
  return (
    <FloatingPanel
      title={PRINT_TEXTS.layFlatTitle}
      layoutKey="am.lay-flat"
      placement="top"
      onClose={() => printState().set({ layFlat: false })}
      testId="print-lay-flat"
    >
      <p className="zorvi-caption w-64 text-fg">{PRINT_TEXTS.layFlatNote}</p>
    </FloatingPanel>
  );
}

export function PrintPanels() {
  const inPrint = useMainStore((s) => s.workspace === "Print" && s.document !== null);
  const view = usePlateView();
  const { dialog, jobPanel, layFlat, partId } = usePrintStore();
  if (!inPrint) return null;
  const placed = view.placed.find((p) => p.id === partId) ?? null;
  return (
    <>
      {dialog?.kind === "job" ? <NewJobPanel jobs={view.jobs.length} /> : null}
      {dialog?.kind === "profile" ? <ProfileEditor dialog={dialog} job={view.job} /> : null}
      {jobPanel && view.job ? <JobSettingsPanel job={view.job} /> : null}
      {layFlat && view.job ? <LayFlatPanel /> : null}
      {placed && !layFlat ? <PartPanel view={view} placed={placed} /> : null}
    </>
  );
}
