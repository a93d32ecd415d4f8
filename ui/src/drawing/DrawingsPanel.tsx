// The workspace's left column: the document's drawings, Delete drawing, the
// chosen tool's options, the properties of the selected view or annotation,
// and the problems of the layout.
import { useShallow } from "zustand/react/shallow";
import { shownDocument, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { Badge, NoteBanner } from "../ui/Feedback";
import { Choice, Labelled, TextInput } from "../ui/plainFields";
import { Tip } from "../ui/Tooltip";
import { cx } from "../ui/cx";
import {
  DIMENSION_TYPES,
  DRAWING_TEXTS,
  ORIENTATIONS,
  problemsOf,
  type Drawing,
  type DrawingAnnotation,
  type DrawingView,
  type RevisionRow,
} from "./drawingModel";
import { drawingState, useDrawingStore } from "./drawingStore";
import { deleteDrawing, deleteSelected, editAnnotation, editView, flatBodies } from "./sheetActions";
import { NumberField, SizeToleranceForm, TextureForm, ToleranceRowForm, WeldForm } from "./SymbolForms";
import { DRAWING_TOLERANCE, weldHasKind, type SizeTolerance, type ToleranceRow } from "./symbols";

const TOLERANCE_KINDS = [
  ["none", "none"],
  ["symmetric", "± symmetric"],
  ["deviation", "deviations"],
  ["limits", "limits"],
  ["fit", "fit (ISO 286)"],
] as const;

const OPTION_TITLES: Record<string, string> = {
  fcf: "Feature control frame",
  datum: "Datum feature",
  surface: "Surface texture",
  weld: "Welding symbol",
  ordinate: "Ordinate dimensions",
  hole_table: "Hole table",
  flat: "Flat pattern view",
};

const NO_DRAWINGS: Drawing[] = [];

function useDrawings(): Drawing[] {
  return useMainStore((s) => (shownDocument(s)?.drawings as unknown as Drawing[] | undefined) ?? NO_DRAWINGS);
}

function DrawingList({ drawings, chosen }: { drawings: Drawing[]; chosen: string | null }) {
  if (drawings.length === 0) return <p className="zorvi-body-s text-fg-subtle">{DRAWING_TEXTS.empty}</p>;
  return (
    <>
      <ul aria-label={DRAWING_TEXTS.heading} className="flex flex-col gap-0.5">
        {drawings.map((d) => (
          <li key={d.id}>
            <button
              type="button"
              aria-pressed={d.id === chosen}
              className={cx(
                "zorvi-body-s flex w-full items-center justify-between rounded-control px-2 py-1 text-left text-fg hover:bg-raised",
                d.id === chosen && "bg-selected text-on-selected",
              )}
              onClick={() => drawingState().set({ drawingId: d.id, selection: null })}
            >
              <span className="truncate">{d.name}</span>
              <span className="zorvi-caption text-fg-subtle">{d.sheet?.size ?? "A3"}</span>
            </button>
          </li>
        ))}
      </ul>
      <Button intent="danger" size="xs" onPress={() => void deleteDrawing()}>
        {DRAWING_TEXTS.deleteDrawing}
      </Button>
    </>
  );
}

function ToolOptions() {
  const { tool, symbol } = useDrawingStore(useShallow((s) => ({ tool: s.tool, symbol: s.symbol })));
  const title = OPTION_TITLES[tool];
  if (!title) return null;
  const set = drawingState().setSymbol;
  let body: React.ReactNode = null;
  switch (tool) {
    case "fcf":
      body = <ToleranceRowForm row={symbol.row} onChange={(row) => set({ row })} />;
      break;
    case "datum":
      body = (
        <TextInput
          label="Letter"
          value={symbol.letter}
          onCommit={(text) => set({ letter: text.trim().toUpperCase() || "A" })}
        />
      );
      break;
    case "surface":
      body = <TextureForm texture={symbol.texture} onChange={(texture) => set({ texture })} />;
      break;
    case "weld":
      body = <WeldForm weld={symbol.weld} onChange={(weld) => set({ weld })} />;
      break;
    case "ordinate":
      body = (
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Measure</span>
          <Choice
            label="Measure"
            value={symbol.ordinate}
            options={[
              ["horizontal", "horizontal (x)"],
              ["vertical", "vertical (y)"],
            ]}
            onChange={(ordinate) => set({ ordinate })}
          />
        </label>
      );
      break;
    case "hole_table":
      body = <p className="zorvi-body-s text-fg-muted">{DRAWING_TEXTS.holeTable}</p>;
      break;
    case "flat": {
      const bodies = flatBodies();
      body =
        bodies.length === 0 ? (
          <p className="zorvi-body-s text-fg-muted">{DRAWING_TEXTS.noSheetMetal}</p>
        ) : (
          <label className="flex flex-col gap-0.5">
            <span className="zorvi-caption text-fg-subtle">Sheet-metal body</span>
            <Choice
              label="Sheet-metal body"
              value={symbol.flatBody ?? bodies[0]}
              options={bodies.map((b) => [b, b] as const)}
              onChange={(flatBody) => set({ flatBody })}
            />
          </label>
        );
      break;
    }
  }
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h3 className="zorvi-label text-fg">{title}</h3>
      {body}
    </section>
  );
}

const Flag = ({
  label,
  value,
  onChange,
}: {
  label: string;
  value: boolean;
  onChange: (v: boolean) => void;
}) => (
  <Checkbox isSelected={value} onChange={onChange}>
    {label}
  </Checkbox>
);

function ViewProperties({ view }: { view: DrawingView }) {
  const layoutScale = useDrawingStore((s) => s.layout?.views.find((v) => v.id === view.id)?.scale);
  const set = (patch: Record<string, unknown>) => void editView(view.id, patch);
  const flag = (key: string, fallback: boolean) =>
    typeof view[key] === "boolean" ? (view[key] as boolean) : fallback;
  return (
    <section aria-label={"View " + view.id} className="flex flex-col gap-2">
      <h3 className="zorvi-label text-fg">{"View " + view.id + " (" + view.kind + ")"}</h3>
      <TextInput label="Label" value={view.label ?? ""} onCommit={(label) => set({ label })} />
      <TextInput
        label="Scale"
        value={view.scale ?? ""}
        placeholder={layoutScale !== undefined ? "sheet (" + layoutScale + ")" : "sheet"}
        onCommit={(scale) => set({ scale: scale.trim() || null })}
      />
      <Flag
        label="Hidden lines"
        value={flag("show_hidden", view.kind !== "section")}
        onChange={(v) => set({ show_hidden: v })}
      />
      <Flag
        label="Tangent edges"
        value={flag("tangent_edges", false)}
        onChange={(v) => set({ tangent_edges: v })}
      />
      <Flag
        label="Centre marks"
        value={flag("center_marks", true)}
        onChange={(v) => set({ center_marks: v })}
      />
      <Flag
        label="Centre lines"
        value={flag("centerlines", true)}
        onChange={(v) => set({ centerlines: v })}
      />
      {view.kind === "section" ? (
        <Flag label="Flip viewing direction" value={flag("flip", false)} onChange={(v) => set({ flip: v })} />
      ) : null}
      {view.kind === "detail" ? (
        <NumberField
          label="Radius (mm)"
          step={0.5}
          value={typeof view.radius === "number" ? view.radius : null}
          onCommit={(radius) => radius !== null && radius >= 0.1 && set({ radius })}
        />
      ) : null}
      {view.kind === "flat_pattern" ? (
        <>
          <Labelled label="Rotation">
            <Choice
              label="Rotation"
              value={String(view.rotation ?? 0)}
              options={["0", "90", "180", "270"].map((r) => [r, r + "°"] as const)}
              onChange={(r) => set({ rotation: Number(r) })}
            />
          </Labelled>
          <Flag
            label="Bend labels"
            value={flag("bend_labels", true)}
            onChange={(v) => set({ bend_labels: v })}
          />
          <Flag
            label="Bend table"
            value={flag("bend_table", true)}
            onChange={(v) => set({ bend_table: v })}
          />
          <Flag
            label="Overall size"
            value={flag("overall_size", true)}
            onChange={(v) => set({ overall_size: v })}
          />
        </>
      ) : null}
      {view.kind === "base" ? (
        <>
          <Flag
            label="Exploded (assemblies)"
            value={view.explode !== undefined && view.explode !== null}
            onChange={(v) => set({ explode: v ? { factor: 1 } : null })}
          />
          {view.explode ? (
            <NumberField
              label="Explode factor"
              step={0.25}
              value={(view.explode as { factor?: number }).factor ?? 1}
              onCommit={(factor) => factor !== null && factor >= 0 && set({ explode: { factor } })}
            />
          ) : null}
          <Labelled label="Orientation">
            <Choice
              label="Orientation"
              value={String(view.orientation ?? "front")}
              options={ORIENTATIONS.map((o) => [o, o] as const)}
              onChange={(orientation) => set({ orientation })}
            />
          </Labelled>
        </>
      ) : null}
      <div className="flex gap-1.5">
        {view.position ? (
          <Tip tip="Let the layout place the view">
            <Button intent="secondary" size="xs" onPress={() => set({ position: null })}>
              Auto position
            </Button>
          </Tip>
        ) : null}
        <Button intent="danger" size="xs" onPress={() => void deleteSelected()}>
          Delete
        </Button>
      </div>
    </section>
  );
}

function RevisionRows({ annotation }: { annotation: DrawingAnnotation }) {
  const rows = (Array.isArray(annotation.rows) ? annotation.rows : []) as RevisionRow[];
  const setRows = (next: RevisionRow[]) => void editAnnotation(annotation.id, { rows: next });
  const fields = [
    ["rev", "Rev"],
    ["description", "Description"],
    ["zone", "Zone"],
    ["date", "Date"],
    ["approved", "Approved"],
  ] as const;
  return (
    <>
      {rows.map((row, i) => (
        <div key={i} className="grid grid-cols-2 gap-1">
          {fields.map(([key, label]) => (
            <TextInput
              key={key}
              label={label}
              value={row[key] ?? ""}
              onCommit={(text) => setRows(rows.map((r, j) => (j === i ? { ...r, [key]: text } : r)))}
            />
          ))}
        </div>
      ))}
      {rows.length > 0 ? (
        <Button intent="secondary" size="xs" onPress={() => setRows(rows.slice(0, -1))}>
          Remove last revision
        </Button>
      ) : null}
    </>
  );
}

function AnnotationFields({ annotation }: { annotation: DrawingAnnotation }) {
  const set = (patch: Record<string, unknown>) => void editAnnotation(annotation.id, patch);
  const numberOf = (key: string) =>
    typeof annotation[key] === "number" ? (annotation[key] as number) : null;
  switch (annotation.kind) {
    case "dimension":
      return (
        <>
          <Labelled label="Type">
            <Choice
              label="Type"
              value={String(annotation.type ?? "linear")}
              options={DIMENSION_TYPES.filter(([t]) => t !== "auto")}
              onChange={(type) => set({ type })}
            />
          </Labelled>
          <NumberField
            label="Offset (mm)"
            value={numberOf("offset") ?? 10}
            onCommit={(offset) => offset !== null && set({ offset })}
          />
          <TextInput
            label="Text (<> = value)"
            value={String(annotation.text ?? "<>")}
            onCommit={(text) => set({ text })}
          />
          <NumberField
            label="Decimals"
            value={numberOf("decimals")}
            onCommit={(d) => d !== null && Number.isInteger(d) && d >= 0 && d <= 6 && set({ decimals: d })}
          />
          <SizeToleranceForm
            tolerance={annotation.tolerance as SizeTolerance | undefined}
            kinds={TOLERANCE_KINDS}
            defaults={DRAWING_TOLERANCE}
            onChange={(tolerance) => set({ tolerance })}
          />
          {annotation.type === "radial" || annotation.type === "diameter" ? (
            <NumberField
              label="Leader angle (deg)"
              step={15}
              value={numberOf("angle") ?? 45}
              onCommit={(angle) => angle !== null && set({ angle })}
            />
          ) : null}
        </>
      );
    case "note":
      return (
        <TextInput
          label="Text"
          value={String(annotation.text ?? "")}
          onCommit={(text) => text.trim() && set({ text })}
        />
      );
    case "feature_control_frame": {
      const rows = (annotation.rows ?? []) as ToleranceRow[];
      return (
        <>
          {rows.map((row, i) => (
            <ToleranceRowForm
              key={i}
              title={"Row " + (i + 1)}
              row={row}
              onChange={(next) => set({ rows: rows.map((r, j) => (j === i ? next : r)) })}
            />
          ))}
          <TextInput
            label="Above (e.g. 4x Ø6.6)"
            value={String(annotation.above ?? "")}
            onCommit={(above) => set({ above })}
          />
          <Flag
            label="All around"
            value={annotation.all_around === true}
            onChange={(all_around) => set({ all_around })}
          />
        </>
      );
    }
    case "datum_feature":
      return (
        <TextInput
          label="Letter"
          value={String(annotation.letter ?? "")}
          onCommit={(letter) => letter.trim() && set({ letter: letter.trim().toUpperCase() })}
        />
      );
    case "surface_finish":
      return (
        <>
          <TextureForm
            texture={(annotation.texture ?? { process: "any" }) as never}
            onChange={(texture) => set({ texture })}
          />
          <Flag
            label="On a leader"
            value={annotation.leader !== false}
            onChange={(leader) => set({ leader })}
          />
        </>
      );
    case "weld":
      // A symbol with no weld on either side says nothing: such a change waits for a kind.
      return (
        <WeldForm
          weld={(annotation.weld ?? {}) as never}
          onChange={(weld) => weldHasKind(weld) && set({ weld })}
        />
      );
    case "ordinate":
      return (
        <>
          <Labelled label="Measure">
            <Choice
              label="Measure"
              value={String(annotation.direction ?? "horizontal")}
              options={[
                ["horizontal", "horizontal (x)"],
                ["vertical", "vertical (y)"],
              ]}
              onChange={(direction) => set({ direction })}
            />
          </Labelled>
          <NumberField
            label="Offset (mm)"
            value={numberOf("offset") ?? 12}
            onCommit={(offset) => offset !== null && set({ offset })}
          />
        </>
      );
    case "revision_table":
      return <RevisionRows annotation={annotation} />;
    case "balloon":
      return (
        <NumberField
          label="Item"
          value={numberOf("item")}
          onCommit={(item) => item !== null && item >= 1 && set({ item: Math.round(item) })}
        />
      );
    default:
      return null;
  }
}

const SYMBOLS = new Set(["feature_control_frame", "datum_feature", "surface_finish", "weld"]);

function AnnotationProperties({ annotation }: { annotation: DrawingAnnotation }) {
  const status = useDrawingStore((s) => s.layout?.annotations.find((a) => a.id === annotation.id));
  const position = Array.isArray(annotation.position) ? (annotation.position as number[]) : [10, 10];
  return (
    <section aria-label={annotation.kind + " " + annotation.id} className="flex flex-col gap-2">
      <h3 className="zorvi-label text-fg">{annotation.kind + " " + annotation.id}</h3>
      {status ? (
        <p data-testid="annotation-status" className="zorvi-body-s text-fg-muted">
          <Badge
            intent={status.status === "ok" ? "success" : status.status === "repaired" ? "warning" : "danger"}
          >
            {status.status}
          </Badge>
          {status.text ? ": " + status.text : ""}
          {status.message ? " - " + status.message : ""}
        </p>
      ) : null}
      <AnnotationFields annotation={annotation} />
      {SYMBOLS.has(annotation.kind) ? (
        <div className="flex gap-1.5">
          {(["x", "y"] as const).map((axis, i) => (
            <NumberField
              key={axis}
              label={"Offset " + axis + " (mm)"}
              step={2}
              value={position[i] ?? 0}
              onCommit={(v) =>
                v !== null &&
                void editAnnotation(annotation.id, {
                  position: i === 0 ? [v, position[1] ?? 0] : [position[0] ?? 0, v],
                })
              }
            />
          ))}
        </div>
      ) : null}
      <Button intent="danger" size="xs" onPress={() => void deleteSelected()}>
        Delete
      </Button>
    </section>
  );
}

function Properties({ drawing }: { drawing: Drawing }) {
  const selection = useDrawingStore((s) => s.selection);
  if (!selection) return null;
  if (selection.kind === "view") {
    const view = drawing.views?.find((v) => v.id === selection.id);
    return view ? <ViewProperties view={view} /> : null;
  }
  const annotation = drawing.annotations?.find((a) => a.id === selection.id);
  return annotation ? <AnnotationProperties annotation={annotation} /> : null;
}

function Problems() {
  const layout = useDrawingStore((s) => s.layout);
  const problems = problemsOf(layout);
  if (problems.length === 0) return null;
  return (
    <section aria-label={DRAWING_TEXTS.problems} className="flex flex-col gap-1">
      <h3 className="zorvi-label text-fg">{DRAWING_TEXTS.problems}</h3>
      {problems.map((p, i) =>
        p.id === null ? (
          <NoteBanner key={i} intent="warning">
            {p.text}
          </NoteBanner>
        ) : (
          <Button
            key={i}
            intent="outline"
            size="xs"
            className="justify-start"
            onPress={() => drawingState().set({ selection: { kind: "annotation", id: p.id! } })}
          >
            {p.text}
          </Button>
        ),
      )}
    </section>
  );
}

export function DrawingsPanel() {
  const drawings = useDrawings();
  const chosen = useDrawingStore((s) => s.drawingId);
  const drawing = drawings.find((d) => d.id === chosen) ?? null;
  return (
    <aside
      aria-label={DRAWING_TEXTS.panel}
      className="zorvi-scrollbar flex w-72 shrink-0 flex-col gap-3 overflow-y-auto border-r border-hairline bg-surface p-3"
    >
      <h2 className="zorvi-title text-fg">{DRAWING_TEXTS.heading}</h2>
      <DrawingList drawings={drawings} chosen={chosen} />
      <ToolOptions />
      {drawing ? <Properties drawing={drawing} /> : null}
      <Problems />
    </aside>
  );
}
