/** The Identity tab: name, id, category, condition, aliases, description and designations. */
import { IssueList, type TabProps } from "./editorParts";
import { MATERIAL_DESIGNATION_SYSTEMS } from "../schema/defs/document";
import { Button } from "../ui/Button";
import { Choice, Lines, TextInput } from "../ui/plainFields";

const listText = (items: readonly string[] | undefined) => (items ?? []).join(", ");
const splitList = (text: string, separator: RegExp) =>
  text
    .split(separator)
    .map((s) => s.trim())
    .filter(Boolean);

export function IdentityTab({ draft, id, change, issues }: TabProps & { id: string }) {
  const designations = draft.designations ?? [];
  const setDesignations = (next: typeof designations) => change({ ...draft, designations: next });
  return (
    <div className="flex max-w-xl flex-col gap-2">
      <TextInput label="Name" value={draft.name} onCommit={(name) => change({ ...draft, name })} />
      <IssueList issues={issues.filter((i) => i.path === "name" || i.path === "id")} />
      <p className="zorvi-caption font-mono">{"Id " + id}</p>
      <TextInput
        label="Category (path, e.g. metal/steel/structural)"
        value={(draft.category ?? []).join("/")}
        onCommit={(text) =>
          change({
            ...draft,
            category: splitList(text, /\//).map((s) => s.toLowerCase().replace(/\s+/g, "_")),
          })
        }
      />
      <TextInput
        label="Condition (temper / heat treatment)"
        value={draft.condition ?? ""}
        onCommit={(condition) => change({ ...draft, condition })}
      />
      <TextInput
        label="Aliases (comma separated, found by search)"
        value={listText(draft.aliases)}
        onCommit={(text) => change({ ...draft, aliases: splitList(text, /,/) })}
      />
      <Lines
        label="Description"
        rows={3}
        value={draft.description ?? ""}
        onCommit={(description) => change({ ...draft, description })}
      />
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">Designations and cross-references</legend>
        {designations.map((d, i) => (
          <div key={i} className="flex items-center gap-1">
            <Choice
              label={"System of designation " + (i + 1)}
              value={d.system}
              options={MATERIAL_DESIGNATION_SYSTEMS.map((s) => [s, s.replace(/_/g, " ")] as const)}
              onChange={(system) =>
                setDesignations(designations.map((x, k) => (k === i ? { ...x, system } : x)))
              }
            />
            <TextInput
              hidden
              label={"Value of designation " + (i + 1)}
              value={d.value}
              onCommit={(value) =>
                setDesignations(designations.map((x, k) => (k === i ? { ...x, value } : x)))
              }
            />
            <Button
              size="xs"
              intent="ghost"
              onPress={() => setDesignations(designations.filter((_, k) => k !== i))}
            >
              {"Remove designation " + (i + 1)}
            </Button>
          </div>
        ))}
        <Button
          size="xs"
          intent="outline"
          className="self-start"
          onPress={() => setDesignations([...designations, { system: "EN", value: "?" }])}
        >
          Add designation
        </Button>
      </fieldset>
    </div>
  );
}
