// The Print workspace's browser ("Build jobs"): the job with its name, family
// and profiles, the plate, the parts on it and the model's bodies to place.
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Choice } from "../ui/plainFields";
import { useConfirm } from "../ui/services";
import { CommitField } from "./CommitField";
import { PROFILE_KINDS, problemsOf, type BuildJob, type Plate } from "./plateModel";
import { printSession } from "./printSession";
import { printState, usePrintStore } from "./printStore";
import { PRINT_TEXTS } from "./printTexts";
import { ProfilePicker } from "./ProfilePicker";
import { familyLabel } from "./settingsRules";
import { usePlateView } from "./usePlateView";

function Heading({ children }: { children: string }) {
  return <h3 className="zorvi-caption mt-2 font-semibold text-fg">{children}</h3>;
}

function JobHeader({ job, jobs }: { job: BuildJob; jobs: BuildJob[] }) {
  const confirm = useConfirm();
  const schema = usePrintStore((s) => s.schema);
  return (
    <div className="flex flex-col gap-1">
      {jobs.length > 1 ? (
        <Choice
          label="Build job"
          value={job.id}
          options={jobs.map((j) => [j.id, j.name] as const)}
          onChange={(id) => printState().set({ jobId: id, plateId: null, partId: null })}
        />
      ) : null}
      <div className="flex items-center gap-1">
        <CommitField
          label="Job name"
          value={job.name}
          className="flex-1"
          onCommit={(name) => void printSession().renameJob(job, name)}
        />
        <Button
          intent="ghost"
          size="xs"
          aria-label={"Delete " + job.name}
          onPress={async () => {
            const ok = await confirm({
              title: PRINT_TEXTS.deleteJob(job.name),
              message: PRINT_TEXTS.deleteJobNote,
              confirmLabel: "Delete",
              intent: "danger",
            });
            if (ok) await printSession().deleteJob(job);
          }}
        >
          Delete
        </Button>
      </div>
      <span className="zorvi-caption text-fg-subtle">{familyLabel(job.family, schema)}</span>
      {PROFILE_KINDS.map((kind) => (
        <ProfilePicker key={kind} job={job} kind={kind} />
      ))}
    </div>
  );
}

function PlateHeader({ job, plate }: { job: BuildJob; plate: Plate }) {
  const confirm = useConfirm();
  const only = job.plates.length <= 1;
  const name = plate.name ?? plate.id;
  return (
    <div className="flex items-center gap-1">
      <CommitField
        label="Plate name"
        value={name}
        className="flex-1"
        onCommit={(text) => void printSession().renamePlate(job, plate, text)}
      />
      <span title={only ? PRINT_TEXTS.onlyPlate : PRINT_TEXTS.deletePlateTip}>
        <Button
          intent="ghost"
          size="xs"
          aria-label={PRINT_TEXTS.deletePlateTip}
          isDisabled={only}
          onPress={async () => {
            const ok = await confirm({
              title: PRINT_TEXTS.deleteJob(name),
              message: PRINT_TEXTS.deletePlateNote(plate.parts.length),
              confirmLabel: "Delete",
              intent: "danger",
            });
            if (ok) await printSession().deletePlate(job, plate);
          }}
        >
          Delete plate
        </Button>
      </span>
    </div>
  );
}

export function PrintBrowser() {
  const view = usePlateView();
  const partId = usePrintStore((s) => s.partId);
  const hasDoc = useMainStore((s) => s.document !== null);
  const { job, jobs, plate } = view;
  if (!job)
    return (
      <div className="flex flex-col gap-2 p-3" data-print-browser>
        <h2 className="zorvi-caption font-semibold text-fg">Build jobs</h2>
        <p className="zorvi-caption text-fg-subtle">{PRINT_TEXTS.noJob}</p>
        <Button
          intent="secondary"
          size="sm"
          isDisabled={!hasDoc}
          onPress={() => printState().set({ dialog: { kind: "job" } })}
        >
          {PRINT_TEXTS.newJobButton}
        </Button>
      </div>
    );
  const candidates = printSession().modelCandidates();
  return (
    <div className="flex flex-col gap-1 p-3" data-print-browser>
      <h2 className="zorvi-caption font-semibold text-fg">Build jobs</h2>
      <JobHeader job={job} jobs={jobs} />
      {plate ? (
        <>
          <Heading>Plate</Heading>
          <PlateHeader job={job} plate={plate} />
          <Heading>{PRINT_TEXTS.partsOn(plate.name ?? plate.id)}</Heading>
          <ul role="tree" aria-label={PRINT_TEXTS.partsOn(plate.name ?? plate.id)} className="flex flex-col">
            {view.placed.map((p) => {
              const problems = problemsOf(view.problems, p.id);
              const overrides = Object.keys(p.part.overrides ?? {}).length;
              return (
                <li
                  key={p.id}
                  role="treeitem"
                  aria-selected={p.id === partId}
                  className={"flex items-center gap-1 rounded px-1 " + (p.id === partId ? "bg-selected" : "")}
                >
                  <button
                    type="button"
                    className="zorvi-body flex-1 truncate text-left text-fg"
                    onClick={() => printState().set({ partId: p.id === partId ? null : p.id })}
                  >
                    {p.label}
                  </button>
                  {problems.length > 0 ? (
                    <span
                      role="img"
                      aria-label="Build problems"
                      title={problems.map((x) => x.message).join("; ")}
                      className="text-warn"
                    >
                      ⚠
                    </span>
                  ) : null}
                  {overrides > 0 ? (
                    <span className="zorvi-caption text-fg-subtle">
                      {PRINT_TEXTS.overrideCount(overrides)}
                    </span>
                  ) : null}
                  <span title={PRINT_TEXTS.removeTip}>
                    <Button
                      intent="ghost"
                      size="xs"
                      aria-label={PRINT_TEXTS.removeTip}
                      onPress={() => void printSession().removePart(p.id)}
                    >
                      ×
                    </Button>
                  </span>
                </li>
              );
            })}
          </ul>
        </>
      ) : null}
      <Heading>Model</Heading>
      <ul role="tree" aria-label="Model" className="flex flex-col">
        {candidates.map((c) => {
          const tip = c.occurrence !== undefined ? PRINT_TEXTS.placeInstance : PRINT_TEXTS.placeBody;
          return (
            <li
              key={(c.body ?? "") + "|" + (c.occurrence ?? "")}
              role="treeitem"
              aria-selected={false}
              className="flex items-center gap-1 px-1"
            >
              <span className="zorvi-body flex-1 truncate text-fg">{c.name}</span>
              <span title={tip}>
                <Button
                  intent="ghost"
                  size="xs"
                  aria-label={tip + ": " + c.name}
                  onPress={() => void printSession().addRow([c])}
                >
                  +
                </Button>
              </span>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
