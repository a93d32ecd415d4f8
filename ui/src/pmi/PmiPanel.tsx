// The "3D annotations" panel: the list with status and delete, the selected
// annotation's editor (every change one pmi.edit) and the new-annotation form
// whose draft is previewed 200 ms after it changes.
import { useEffect, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { PMI_TOLERANCE } from "../drawing/symbols";
import { NumberField, SizeToleranceForm, TextureForm, ToleranceRowForm } from "../drawing/SymbolForms";
import { SelectionInputWidget } from "../forms/SelectionField";
import type { TopoRef } from "../schema";
import { topologyCodec } from "../selection";
import { useSelectionInput } from "../selection/useSelectionInput";
import { shownDocument, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Badge, NoteBanner } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, TextInput } from "../ui/plainFields";
import { Tip } from "../ui/Tooltip";
import { cx } from "../ui/cx";
import {
  buildItem,
  DIMENSION_TYPES,
  PMI_KINDS,
  PMI_TEXTS,
  statusIntent,
  type ModelRef,
  type PmiDraft,
  type PmiItem,
} from "./pmiModel";
import {
  addDraft,
  closePmiPanel,
  coordinateSystems,
  deleteItem,
  editItem,
  pmiState,
  schedulePreview,
  usePmiStore,
} from "./pmiStore";

const TOLERANCE_KINDS = [
  ["none", "none"],
  ["symmetric", "±"],
  ["deviation", "deviations"],
  ["fit", "fit (ISO 286)"],
] as const;

const asRefs = (values: readonly TopoRef[]): ModelRef[] =>
  values.map((v) => ({ feature_id: v.feature_id, role: v.role, kind: v.kind }));

function PickField({
  id,
  label,
  kinds,
  values,
  multiple,
  autoActivate,
  onChange,
}: {
  id: string;
  label: string;
  kinds: string[];
  values: ModelRef[];
  multiple: boolean;
  autoActivate?: boolean;
  onChange: (refs: ModelRef[]) => void;
}) {
  const input = useSelectionInput<TopoRef>({
    id,
    kinds,
    values: values as TopoRef[],
    codec: topologyCodec,
    multiple,
    autoActivate,
    onChange: (next) => onChange(asRefs(next)),
  });
  return <SelectionInputWidget input={input} label={label} what={kinds.join(" / ")} />;
}

const NO_ITEMS: PmiItem[] = [];

function useDocumentPmi(): PmiItem[] {
  return useMainStore((s) => (shownDocument(s)?.pmi as unknown as PmiItem[] | undefined) ?? NO_ITEMS);
}

function AnnotationList({ items }: { items: PmiItem[] }) {
  const { layout, selected } = usePmiStore(useShallow((s) => ({ layout: s.items, selected: s.selected })));
  if (items.length === 0) return <p className="zorvi-body-s text-fg-subtle">{PMI_TEXTS.empty}</p>;
  const warnings = layout.flatMap((i) => i.warnings);
  return (
    <section aria-label={PMI_TEXTS.list} className="flex flex-col gap-1">
      {warnings.length > 0 ? <NoteBanner intent="warning">{warnings.join("; ")}</NoteBanner> : null}
      <ul className="flex flex-col gap-0.5">
        {items.map((item) => {
          const laid = layout.find((l) => l.id === item.id);
          const shown = laid?.text || laid?.message || item.id;
          return (
            <li key={item.id} className="flex items-center gap-1.5">
              <Badge intent={statusIntent(laid?.status ?? "ok")}>{laid?.status ?? "ok"}</Badge>
              <button
                type="button"
                aria-pressed={selected === item.id}
                className={cx(
                  "zorvi-body-s min-w-0 flex-1 truncate rounded-control px-1.5 py-0.5 text-left text-fg hover:bg-raised",
                  selected === item.id && "bg-selected text-on-selected",
                )}
                onClick={() => pmiState().toggleSelected(item.id)}
              >
                {shown}
              </button>
              <Button intent="ghost" size="xs" onPress={() => void deleteItem(item.id)}>
                {PMI_TEXTS.remove(laid?.text || item.id)}
              </Button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function SelectedEditor({ item }: { item: PmiItem }) {
  const set = (patch: Record<string, unknown>) => void editItem(item.id, patch);
  const refs = (item.targets ?? []).map((t) => t.ref);
  const offset = item.offset ?? null;
  return (
    <section aria-label={PMI_TEXTS.selected} className="flex flex-col gap-2">
      <h3 className="zorvi-label text-fg">{PMI_TEXTS.selected}</h3>
      {item.kind === "dimension" ? (
        <PickField
          id={"pmi-edit-a-" + item.id}
          label="Face of the annotation"
          kinds={["face"]}
          values={item.a ? [item.a.ref] : []}
          multiple={false}
          onChange={(next) => next[0] && set({ a: { ref: next[0] } })}
        />
      ) : item.kind !== "datum_system" ? (
        <PickField
          id={"pmi-edit-targets-" + item.id}
          label="Faces of the annotation"
          kinds={item.kind === "geometric_tolerance" ? ["face", "edge"] : ["face"]}
          values={refs}
          multiple
          onChange={(next) => next.length > 0 && set({ targets: next.map((ref) => ({ ref })) })}
        />
      ) : null}
      <TextInput label="Name" value={item.label ?? ""} onCommit={(label) => set({ label })} />
      {item.kind === "datum" ? (
        <TextInput
          label="Letter"
          value={item.letter ?? ""}
          onCommit={(text) => text.trim() && set({ letter: text.trim().toUpperCase() })}
        />
      ) : null}
      {item.kind === "datum_system" ? (
        <TextInput
          label={PMI_TEXTS.datumsLabel}
          value={(item.datums ?? []).join(" | ")}
          onCommit={(text) => {
            const datums = text
              .toUpperCase()
              .split("|")
              .map((t) => t.trim())
              .filter(Boolean);
            if (datums.length >= 1 && datums.length <= 3) set({ datums });
          }}
        />
      ) : null}
      {item.kind === "geometric_tolerance" ? (
        <>
          {(item.rows ?? []).map((row, i) => (
            <ToleranceRowForm
              key={i}
              title={"Row " + (i + 1)}
              row={row}
              onChange={(next) => set({ rows: (item.rows ?? []).map((r, j) => (j === i ? next : r)) })}
            />
          ))}
          <TextInput label="Above the frame" value={item.above ?? ""} onCommit={(above) => set({ above })} />
        </>
      ) : null}
      {item.kind === "dimension" ? (
        <SizeToleranceForm
          tolerance={item.tolerance}
          kinds={TOLERANCE_KINDS}
          defaults={PMI_TOLERANCE}
          onChange={(tolerance) => set({ tolerance })}
        />
      ) : null}
      {item.kind === "surface_finish" && item.texture ? (
        <TextureForm texture={item.texture} onChange={(texture) => set({ texture })} />
      ) : null}
      <div className="flex gap-1">
        {(["x", "y", "z"] as const).map((axis, i) => (
          <NumberField
            key={axis}
            label={"Label " + axis + " (mm)"}
            step={5}
            className="w-16"
            value={offset ? offset[i] : null}
            onCommit={(v) => {
              if (v === null) return;
              const next: [number, number, number] = offset ? [...offset] : [0, 0, 0];
              next[i] = v;
              set({ offset: next });
            }}
          />
        ))}
      </div>
      {offset ? (
        <Tip tip={PMI_TEXTS.autoPositionTip}>
          <Button intent="secondary" size="xs" onPress={() => set({ offset: null })}>
            {PMI_TEXTS.autoPosition}
          </Button>
        </Tip>
      ) : null}
    </section>
  );
}

function NewAnnotation({ draft }: { draft: PmiDraft }) {
  const added = usePmiStore((s) => s.added);
  const features = useMainStore((s) => shownDocument(s)?.features);
  const csys = useMemo(() => coordinateSystems(features), [features]);
  const change = (patch: Partial<PmiDraft>) => {
    const next = { ...draft, ...patch };
    pmiState().set({ draft: next });
    schedulePreview(next);
  };
  const twoFaces = draft.kind === "dimension" && (draft.type === "distance" || draft.type === "angle");
  const canAdd = buildItem(draft, "new") !== null;
  return (
    <section aria-label={PMI_TEXTS.newAnnotation} className="flex flex-col gap-2">
      <h3 className="zorvi-label text-fg">{PMI_TEXTS.newAnnotation}</h3>
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Kind</span>
        <Choice
          label="Kind"
          value={draft.kind}
          options={PMI_KINDS}
          onChange={(kind) => change({ kind, targets: [], second: null })}
        />
      </label>
      {draft.kind === "dimension" ? (
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Type</span>
          <Choice
            label="Type"
            value={draft.type}
            options={DIMENSION_TYPES}
            onChange={(type) => change({ type })}
          />
        </label>
      ) : null}
      {draft.kind !== "datum_system" ? (
        <PickField
          key={draft.kind + (draft.kind === "dimension" ? draft.type : "") + added}
          id="pmi-new-faces"
          label={twoFaces ? "First face" : "Faces"}
          kinds={draft.kind === "geometric_tolerance" ? ["face", "edge"] : ["face"]}
          values={draft.targets}
          multiple={draft.kind !== "dimension"}
          autoActivate
          onChange={(targets) => change({ targets })}
        />
      ) : null}
      {twoFaces ? (
        <PickField
          id="pmi-new-second"
          label="Second face"
          kinds={["face"]}
          values={draft.second ? [draft.second] : []}
          multiple={false}
          onChange={(next) => change({ second: next[0] ?? null })}
        />
      ) : null}
      {draft.kind === "datum" ? (
        <TextInput
          label="Letter"
          value={draft.letter}
          onCommit={(text) => change({ letter: text.trim().toUpperCase() })}
        />
      ) : null}
      {draft.kind === "geometric_tolerance" ? (
        <>
          <ToleranceRowForm row={draft.row} onChange={(row) => change({ row })} />
          <TextInput
            label="Above the frame"
            placeholder="4x Ø6.6"
            value={draft.above}
            onCommit={(above) => change({ above })}
          />
        </>
      ) : null}
      {draft.kind === "dimension" ? (
        <SizeToleranceForm
          tolerance={draft.tolerance}
          kinds={TOLERANCE_KINDS}
          defaults={PMI_TOLERANCE}
          onChange={(tolerance) => change({ tolerance })}
        />
      ) : null}
      {draft.kind === "surface_finish" ? (
        <TextureForm texture={draft.texture} onChange={(texture) => change({ texture })} />
      ) : null}
      {draft.kind === "datum_system" ? (
        csys.length === 0 ? (
          <NoteBanner intent="info">{PMI_TEXTS.noCsys}</NoteBanner>
        ) : (
          <>
            <TextInput
              label={PMI_TEXTS.datumsLabel}
              value={draft.datums}
              onCommit={(datums) => change({ datums })}
            />
            <label className="flex flex-col gap-0.5">
              <span className="zorvi-caption text-fg-subtle">Coordinate system</span>
              <Choice
                label="Coordinate system"
                value={draft.csys ?? csys[0].id}
                options={csys.map((c) => [c.id, c.name] as const)}
                onChange={(id) => change({ csys: id })}
              />
            </label>
          </>
        )
      ) : null}
      <Button isDisabled={!canAdd} onPress={() => void addDraft()}>
        {PMI_TEXTS.add}
      </Button>
    </section>
  );
}

export function PmiPanel() {
  const { panel, selected, draft } = usePmiStore(
    useShallow((s) => ({ panel: s.panel, selected: s.selected, draft: s.draft })),
  );
  const items = useDocumentPmi();
  const workspace = useMainStore((s) => s.workspace);
  // The panel belongs to the model workspaces.
  useEffect(() => {
    if (workspace === "Drawing" && pmiState().panel) closePmiPanel();
  }, [workspace]);
  if (!panel || !draft) return null;
  const item = items.find((i) => i.id === selected);
  return (
    <FloatingPanel
      title={PMI_TEXTS.panel}
      testId="pmi-panel"
      layoutKey="pmi"
      placement="top-right"
      onClose={closePmiPanel}
      className="w-80"
    >
      <div className="flex flex-col gap-3">
        <AnnotationList items={items} />
        {item ? <SelectedEditor key={item.id} item={item} /> : null}
        <NewAnnotation draft={draft} />
      </div>
    </FloatingPanel>
  );
}

export { closePmiPanel };
