/** Material chips: on body and occurrence rows, over the viewport for one selected body, and the chooser. */
import { useMemo, useState } from "react";
import { useSelectionStore } from "../selection";
import { useMainStore } from "../store";
import { bodyRows } from "../browser/bodyRows";
import { materialState, useMaterialStore } from "./materialStore";
import { DEFAULT_DESIGNATION, materialOfBodies, type Shown } from "./bodyMaterials";
import { Swatch } from "./swatch";
import type { MaterialRow } from "./types";
import { categoryText } from "./search";
import { formatSignificant } from "./format";

export const CHIP_TEXTS = {
  defaultDesignation: DEFAULT_DESIGNATION,
  mixed: "Mixed",
  mixedTip: "Mixed materials",
  viewport: "Material of the selected body",
  chooserPlaceholder: "Search materials",
  chooserMixed: "Mixed: choose a material",
  noMatch: "No material matches",
} as const;

const designation = (shown: Shown) => shown.full_designation || shown.name || "";

/** The chip on a body or occurrence row; pressing it opens the browser for those bodies. */
export function MaterialChip({
  name,
  bodies,
  onOpen,
}: {
  name: string;
  bodies: readonly string[];
  onOpen: () => void;
}) {
  const answer = useMaterialStore((s) => s.bodyMaterials);
  const found = materialOfBodies(answer, bodies);
  if (found.kind === "none") return null;
  const common =
    "inline-flex max-w-32 items-center gap-1 rounded-control px-1 text-xs text-fg-muted hover:bg-raised";
  const open = (e: { stopPropagation(): void }) => {
    e.stopPropagation();
    onOpen();
  };
  if (found.kind === "mixed") {
    return (
      <button
        className={common}
        aria-label={"Material of " + name + ": mixed"}
        title={CHIP_TEXTS.mixedTip}
        onClick={open}
      >
        {CHIP_TEXTS.mixed}
      </button>
    );
  }
  const text = designation(found.shown);
  return (
    <button
      className={common}
      aria-label={"Material of " + name + ": " + text}
      title={found.kind === "default" ? "Default: " + text : text}
      onClick={open}
    >
      <Swatch colour={found.shown.color} size={10} />
      {found.kind === "default" ? null : <span className="truncate">{found.shown.name ?? text}</span>}
    </button>
  );
}

/** Over the viewport while exactly one body is selected. */
export function ViewportMaterialChip() {
  const selection = useSelectionStore((s) => s.selection);
  const answer = useMaterialStore((s) => s.bodyMaterials);
  const qovr = useMainStore((s) => s.qovr);
  const doc = useMainStore((s) => s.document);
  const row = useMemo(() => {
    const bodies = [...new Set(selection.map((p) => p.bodyId))];
    if (bodies.length !== 1) return undefined;
    return bodyRows(
      (qovr?.bodies ?? []).map((b) => b.meta),
      doc,
    ).find((r) => r.id === bodies[0]);
  }, [selection, qovr, doc]);
  const found = materialOfBodies(answer, row ? [row.id] : []);
  if (!row || found.kind === "none") return null;
  return (
    <button
      aria-label={CHIP_TEXTS.viewport}
      className="pointer-events-auto absolute bottom-3 left-3 z-10 inline-flex items-center gap-1 rounded-control bg-card px-2 py-1 text-xs text-fg shadow-overlay"
      onClick={() =>
        materialState().openBrowser({
          kind: "bodies",
          bodies: [{ id: row.id, featureId: row.featureId, name: row.name, sourceId: row.sourceId }],
        })
      }
    >
      <Swatch colour={found.shown.color} size={10} />
      {"Material: " + designation(found.shown)}
    </button>
  );
}

/** The searchable material choice of menus and configuration cells; null is the default. */
export function MaterialChooser({
  rows,
  value,
  mixed,
  defaultDesignation,
  onChoose,
}: {
  rows: readonly MaterialRow[];
  value: string | null;
  mixed: boolean;
  defaultDesignation?: string;
  onChoose: (id: string | null) => void;
}) {
  const [text, setText] = useState("");
  const words = text.toLowerCase().split(/\s+/).filter(Boolean);
  const entries = [
    { id: null, label: "Default (" + (defaultDesignation || CHIP_TEXTS.defaultDesignation) + ")", row: null },
    ...rows.map((row) => ({ id: row.id, label: row.full_designation || row.name, row })),
  ].filter((e) => words.every((w) => e.label.toLowerCase().includes(w)));
  return (
    <div className="flex flex-col gap-1" role="group" aria-label="Material chooser">
      <input
        aria-label="Material"
        className="h-7 rounded-control border border-control bg-field px-2 text-fg"
        placeholder={mixed ? CHIP_TEXTS.chooserMixed : CHIP_TEXTS.chooserPlaceholder}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <ul role="listbox" aria-label="Materials" className="max-h-64 overflow-auto">
        {entries.length === 0 ? <li className="text-fg-subtle">{CHIP_TEXTS.noMatch}</li> : null}
        {entries.map((e) => (
          <li
            key={e.id ?? "default"}
            role="option"
            aria-selected={e.id === value && !mixed}
            className="flex cursor-default items-center gap-2 rounded-control px-1 hover:bg-raised"
            onClick={() => onChoose(e.id)}
          >
            {e.row ? <Swatch colour={e.row.color} size={10} /> : null}
            <span className="flex-1 truncate">{e.label}</span>
            {e.row && typeof e.row.density === "number" ? (
              <span className="text-xs text-fg-subtle">{formatSignificant(e.row.density) + " g/cm³"}</span>
            ) : null}
            {e.row ? <span className="text-xs text-fg-subtle">{categoryText(e.row.category)}</span> : null}
          </li>
        ))}
      </ul>
    </div>
  );
}

function useTargetBodies(select: (row: { id: string; occurrenceId: string | null }) => boolean) {
  const qovr = useMainStore((s) => s.qovr);
  const doc = useMainStore((s) => s.document);
  return useMemo(
    () =>
      bodyRows(
        (qovr?.bodies ?? []).map((b) => b.meta),
        doc,
      )
        .filter(select)
        .map((r) => ({ id: r.id, featureId: r.featureId, name: r.name, sourceId: r.sourceId })),
    // The selector is made from the row's props, which the caller passes as the key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [qovr, doc],
  );
}

/** The chip of a body row in the tree. */
export function BodyRowChip({ name, bodyId }: { name: string; bodyId: string }) {
  const bodies = useTargetBodies((r) => r.id === bodyId);
  return (
    <MaterialChip
      name={name}
      bodies={[bodyId]}
      onOpen={() => materialState().openBrowser({ kind: "bodies", bodies })}
    />
  );
}

/** The chip of an occurrence row: the material of the model bodies at or below it. */
export function OccurrenceRowChip({ name, path }: { name: string; path: string }) {
  const bodies = useTargetBodies(
    (r) => r.occurrenceId !== null && (r.occurrenceId === path || r.occurrenceId.startsWith(path + "/")),
  );
  const ids = useMemo(() => bodies.map((b) => b.id), [bodies]);
  return (
    <MaterialChip
      name={name}
      bodies={ids}
      onOpen={() => materialState().openBrowser({ kind: "bodies", bodies })}
    />
  );
}
