// The sheet dialog: a new drawing ("New drawing") or the chosen drawing's sheet
// and title block ("Sheet").
import { useState } from "react";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { ModalDialog } from "../ui/Dialog";
import { Choice, TextInput } from "../ui/plainFields";
import {
  DRAWING_TEXTS,
  newSheetForm,
  ORIENTATIONS,
  PROJECTIONS,
  sheetFormOf,
  SIZES,
  STANDARDS,
  TITLE_FIELDS,
  withStandard,
  type SheetForm,
} from "./drawingModel";
import { drawingState, useDrawingStore } from "./drawingStore";
import { chosenDrawing, createDrawing, editDrawing } from "./sheetActions";

const Field = ({ label, children }: { label: string; children: React.ReactNode }) => (
  <label className="flex flex-col gap-0.5">
    <span className="zorvi-caption text-fg-subtle">{label}</span>
    {children}
  </label>
);

function SheetFields({ mode, initial }: { mode: "new" | "edit"; initial: SheetForm }) {
  const [form, setForm] = useState(initial);
  const [busy, setBusy] = useState(false);
  const sheet = (patch: Partial<SheetForm["sheet"]>) =>
    setForm({ ...form, sheet: { ...form.sheet, ...patch } });
  const close = () => drawingState().set({ sheetDialog: null });
  const submit = async () => {
    setBusy(true);
    try {
      await (mode === "new" ? createDrawing(form) : editDrawing(form));
    } finally {
      setBusy(false);
    }
  };
  return (
    <ModalDialog
      title={mode === "new" ? DRAWING_TEXTS.newTitle : DRAWING_TEXTS.sheetTitle}
      isOpen
      onOpenChange={(open) => !open && close()}
      size="lg"
      testId="drawing-sheet-dialog"
      footer={
        <>
          <Button intent="secondary" onPress={close}>
            Cancel
          </Button>
          <Button isDisabled={busy} onPress={() => void submit()}>
            {mode === "new" ? "Create" : "OK"}
          </Button>
        </>
      }
    >
      <div className="grid grid-cols-2 gap-3">
        <TextInput label="Name" value={form.name} onCommit={(name) => setForm({ ...form, name })} />
        <Field label="Standard">
          <Choice
            label="Standard"
            value={form.sheet.standard}
            options={STANDARDS}
            onChange={(standard) => setForm(withStandard(form, standard))}
          />
        </Field>
        <Field label="Size">
          <Choice
            label="Size"
            value={form.sheet.size}
            options={SIZES.map((s) => [s, s] as const)}
            onChange={(size) => sheet({ size })}
          />
        </Field>
        <Field label="Orientation">
          <Choice
            label="Orientation"
            value={form.sheet.orientation}
            options={[
              ["landscape", "landscape"],
              ["portrait", "portrait"],
            ]}
            onChange={(orientation) => sheet({ orientation })}
          />
        </Field>
        <TextInput
          label="Scale"
          value={form.sheet.scale}
          onCommit={(scale) => sheet({ scale: scale.trim() || "1:1" })}
        />
        <Field label="Projection">
          <Choice
            label="Projection"
            value={form.sheet.projection}
            options={PROJECTIONS}
            onChange={(projection) => sheet({ projection })}
          />
        </Field>
        {mode === "new" ? (
          <>
            <Field label="Base view">
              <Choice
                label="Base view"
                value={form.baseView}
                options={[["none", "none"] as const, ...ORIENTATIONS.map((o) => [o, o] as const)]}
                onChange={(baseView) => setForm({ ...form, baseView })}
              />
            </Field>
            <Checkbox isSelected={form.projected} onChange={(projected) => setForm({ ...form, projected })}>
              Projected views (side, plan, isometric)
            </Checkbox>
          </>
        ) : null}
        {TITLE_FIELDS.map(([key, label]) => (
          <TextInput
            key={key}
            label={label}
            value={form.fields[key] ?? ""}
            onCommit={(text) => setForm({ ...form, fields: { ...form.fields, [key]: text } })}
          />
        ))}
      </div>
    </ModalDialog>
  );
}

export function SheetDialog() {
  const mode = useDrawingStore((s) => s.sheetDialog);
  const name = useMainStore((s) => s.document?.name);
  if (mode === null) return null;
  const drawing = mode === "edit" ? chosenDrawing() : null;
  if (mode === "edit" && !drawing) return null;
  const initial = drawing ? sheetFormOf(drawing) : newSheetForm(name);
  return <SheetFields key={mode + (drawing?.id ?? "")} mode={mode} initial={initial} />;
}
