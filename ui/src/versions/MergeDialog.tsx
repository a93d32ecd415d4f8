// The merge dialog: the conflicts between a branch and its target, a choice
// per edit-edit conflict, and what still blocks the merge.
import { useShallow } from "zustand/react/shallow";
import { asList } from "../base/json";
import type { Conflict } from "../schema";
import { ModalPanel } from "../params/ModalPanel";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Radio, RadioGroup } from "../ui/Choice";
import { NoteBanner, Spinner } from "../ui/Feedback";
import { TextField } from "../ui/Field";
import {
  choicesOf,
  conflictKey,
  conflictSides,
  describeKey,
  mergeBlockers,
  sideValue,
  VERSION_TEXTS,
} from "./versionRules";
import { closeMerge, runMerge, setChoice, useVersionsStore, type MergeState } from "./versionsService";

function ConflictItem({ conflict, merge }: { conflict: Conflict; merge: MergeState }) {
  const doc = useMainStore((s) => s.document);
  if (conflict.kind !== "edit_edit") return <NoteBanner intent="danger">{conflict.message}</NoteBanner>;
  const key = conflictKey(conflict);
  const description = describeKey(conflict, doc);
  const sides = conflictSides(conflict);
  const choice = merge.choices[key] ?? { take: "branch" };
  const offered = choicesOf(conflict);
  return (
    <li className="flex flex-col gap-1 rounded-control bg-raised p-2">
      <div className="zorvi-label text-fg">{description}</div>
      <div className="zorvi-caption text-fg-subtle">{"was " + sideValue(sides.base, null, true)}</div>
      <RadioGroup
        aria-label={"Resolve " + description}
        value={choice.take}
        onChange={(take) => setChoice(key, { ...choice, take: take as typeof choice.take })}
      >
        <Radio value="branch">{merge.branch + ": " + sideValue(sides.branch, sides.base)}</Radio>
        {offered.includes("target") ? (
          <Radio value="target">{merge.target + ": " + sideValue(sides.target, sides.base)}</Radio>
        ) : null}
        {offered.includes("custom") ? <Radio value="custom">Custom value</Radio> : null}
      </RadioGroup>
      {choice.take === "custom" ? (
        <TextField
          aria-label={"Custom value of " + description}
          placeholder="e.g. 7 mm"
          value={choice.expression ?? ""}
          onChange={(expression) => setChoice(key, { take: "custom", expression })}
          size="sm"
        />
      ) : null}
    </li>
  );
}

export function MergeDialog() {
  const merge = useVersionsStore(useShallow((s) => s.merge));
  if (!merge) return null;
  const editEdit = merge.conflicts.filter((c) => c.kind === "edit_edit").length;
  const blockers = mergeBlockers(merge.conflicts, merge.choices);
  return (
    <ModalPanel
      label={"Merge " + merge.branch}
      title={"Merge " + merge.branch + " into " + merge.target}
      layoutKey="versions.merge"
      closeLabel="Close"
      onClose={closeMerge}
      className="w-[min(560px,calc(100%-32px))]"
      footer={
        <>
          <Button intent="ghost" onPress={closeMerge}>
            Cancel
          </Button>
          <Button
            isDisabled={merge.loading || merge.busy || blockers.length > 0}
            onPress={() => void runMerge()}
          >
            {merge.busy ? "Merging…" : "Merge"}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-2">
        {merge.loading ? (
          <Spinner label="Checking conflicts" />
        ) : merge.conflicts.length === 0 ? (
          // Without an answer about conflicts, none can be promised.
          merge.error ? null : (
            <p>{VERSION_TEXTS.noConflicts}</p>
          )
        ) : editEdit > 0 ? (
          <p>{VERSION_TEXTS.conflicts(editEdit)}</p>
        ) : null}
        {merge.conflicts.length ? (
          <ul aria-label="Conflicts" className="flex flex-col gap-2">
            {asList(merge.conflicts).map((c, i) => (
              <ConflictItem key={i} conflict={c as Conflict} merge={merge} />
            ))}
          </ul>
        ) : null}
        {merge.error ? <NoteBanner intent="danger">{merge.error}</NoteBanner> : null}
        {!merge.loading && blockers.length ? (
          <ul className="zorvi-caption text-danger">
            {blockers.map((b, i) => (
              <li key={i}>{b}</li>
            ))}
          </ul>
        ) : null}
      </div>
    </ModalPanel>
  );
}
