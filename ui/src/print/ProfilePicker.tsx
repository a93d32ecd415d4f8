// One profile choice of the build-job browser: the kind's profiles in their
// inheritance tree, the chain the chosen one inherits, and its edit and new
// buttons.
import { Button } from "../ui/Button";
import { Choice } from "../ui/plainFields";
import type { BuildJob, ProfileKind } from "./plateModel";
import { printSession } from "./printSession";
import { printState, usePrintStore } from "./printStore";
import { inheritsText, KIND_LABELS, profileChain, profileTree } from "./settingsRules";

export function ProfilePicker({ job, kind }: { job: BuildJob; kind: ProfileKind }) {
  const list = usePrintStore((s) => s.profiles[job.family]) ?? [];
  const own = list.filter((p) => p.kind === kind);
  const chosen = job[kind]?.id ?? "";
  const valid = own.some((p) => p.id === chosen);
  const label = KIND_LABELS[kind];
  const options: [string, string][] = profileTree(own).map((row) => [row.profile.id, row.label]);
  if (chosen && !valid) options.unshift([chosen, chosen + " (missing)"]);
  if (!chosen) options.unshift(["", "Choose…"]);
  const chain = chosen ? profileChain(chosen, list) : [];
  const open = (id: string | null, parent: string | null) =>
    printState().set({
      dialog: { kind: "profile", profileKind: kind, family: job.family, id, parent, fromJob: id === null },
    });
  return (
    <div className="flex flex-col gap-0.5" data-profile-picker={kind}>
      <span className="zorvi-caption text-fg-subtle">{label}</span>
      <Choice
        label={label + " profile"}
        value={chosen}
        options={options}
        onChange={(id) => id && id !== chosen && void printSession().setJobProfile(job, kind, id)}
      />
      <div className="flex flex-wrap items-center gap-1">
        <span title="Edit the profile (a built-in one opens read-only)">
          <Button intent="ghost" size="xs" isDisabled={!valid} onPress={() => open(chosen, null)}>
            {"Edit " + kind + " profile"}
          </Button>
        </span>
        <span title="A new profile inheriting from this one">
          <Button intent="ghost" size="xs" onPress={() => open(null, valid ? chosen : null)}>
            {"New " + kind + " profile"}
          </Button>
        </span>
      </div>
      {chain.length > 1 ? (
        <span className="zorvi-caption text-fg-subtle" title="Inherits from">
          {inheritsText(chain)}
        </span>
      ) : null}
    </div>
  );
}
