// The status panel's lists: conflicting and redundant items as toggles, what the solver ignored,
// and the drag timing line.

import { ToggleButton } from "../ui/Button";
import { dragStatsText } from "./drag";
import type { SketchRecord } from "./sketchRecord";
import { describeItem, STATUS_TEXTS } from "./solveStatus";

export type StatusDetailsProps = {
  sketch: SketchRecord | null;
  conflicting: readonly string[];
  redundant: readonly string[];
  unsupported: Readonly<Record<string, string>>;
  highlight: readonly string[];
  dragSamples: readonly number[];
  onToggle(id: string): void;
};

export function StatusDetails(p: StatusDetailsProps) {
  const item = (id: string, text: string) => (
    <li key={id}>
      <ToggleButton size="sm" isSelected={p.highlight.includes(id)} onChange={() => p.onToggle(id)}>
        {text}
      </ToggleButton>
    </li>
  );
  const ignored = Object.keys(p.unsupported);
  const drag = dragStatsText(p.dragSamples);
  return (
    <>
      {p.conflicting.length > 0 ? (
        <ul aria-label={STATUS_TEXTS.conflicts} className="flex flex-col gap-0.5">
          {p.conflicting.map((id) => item(id, describeItem(p.sketch, id)))}
        </ul>
      ) : null}
      {p.redundant.length > 0 ? (
        <ul
          aria-label={STATUS_TEXTS.redundantList}
          title={STATUS_TEXTS.redundantTip}
          className="flex flex-col gap-0.5"
        >
          {p.redundant.map((id) => item(id, STATUS_TEXTS.redundant(describeItem(p.sketch, id))))}
        </ul>
      ) : null}
      {ignored.length > 0 ? <p className="text-fg-muted">{STATUS_TEXTS.ignored(ignored)}</p> : null}
      {drag ? <p className="font-mono text-fg-subtle">{drag}</p> : null}
    </>
  );
}
