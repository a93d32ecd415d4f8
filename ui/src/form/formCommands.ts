// The Form ribbon's tools: new forms from a primitive or a loft, entering and
// leaving the cage edit, the edge-loop tool and the display; the editor's own
// command (opening a form or freeform from the browser) and Escape.

import { chunk, lazyAction } from "../ui/lazy";
import type { PrimitiveKind } from "./primitives";
import type { WorkspaceTool } from "../ribbon/toolRecords";
import type { Command } from "../registry/commandTypes";
import { hasDocument } from "../session";
import { mainState } from "../store";
import { FORM_TEXTS, formSession } from "./formSession";
import { formState } from "./formStore";

// The start shapes read the schema's defaults, which load with the feature dialog's fields.
const primitives = chunk("the Form tools", () => import("./primitives"));

export const createForm = lazyAction(primitives, (m) => (kind: PrimitiveKind) => {
  formSession.exit();
  mainState().openDialog({
    kind: "feature",
    mode: "create",
    featureType: "form",
    inputs: { primitive: m.primitiveOf(kind) },
  });
});

const editing = () => formState().featureId !== null;
const editingForm = () => editing() && formSession.kind() === "form";

/** The form to edit: the selected one, else the last form of the active component. */
export function formToEdit(): string | null {
  const main = mainState();
  const features = main.document?.features ?? [];
  const selected = features.find((f) => f.id === main.selectedFeatureId);
  if (selected && (selected.inputs.type === "form" || selected.inputs.type === "freeform"))
    return selected.id;
  const component = main.activeComponent ?? null;
  const forms = features.filter((f) => f.inputs.type === "form" && (f.component ?? null) === component);
  return forms.length > 0 ? forms[forms.length - 1].id : null;
}

export function editForm(): void {
  const id = formToEdit();
  if (id === null) {
    mainState().toast("info", FORM_TEXTS.createFirst);
    return;
  }
  formSession.enter(id);
}

const primitive = (kind: PrimitiveKind, name: string, label: string, hint: string): WorkspaceTool => ({
  id: name,
  label,
  hint,
  // The primitives' glyphs are the form's own (form_box ...), as is the loft's.
  icon: name.startsWith("form_") ? name : "form_" + name,
  enabled: hasDocument,
  run: () => createForm(kind),
});

export function formTools(): WorkspaceTool[] {
  return [
    primitive("box", "box", "Box", "Form from a box cage (size and faces per axis)"),
    primitive("cylinder", "cylinder", "Cylinder", "Form from a cylinder cage (faces around and along)"),
    primitive("sphere", "sphere", "Sphere", "Form from a quad sphere cage"),
    primitive("plane", "plane", "Plane", "Open form (a surface body) from a quad grid"),
    primitive(
      "loft",
      "form_loft",
      "Loft",
      "Form through sketch sections: regions and holes may split, merge, start or end; tilted / non-planar sections, guide curves",
    ),
    {
      id: "edit_form",
      label: "Edit Form",
      hint: "Edit the selected form's cage (double-click a form in the browser or timeline)",
      icon: "edit_form",
      enabled: () => hasDocument() && !editing(),
      run: editForm,
    },
    {
      id: "insert_edge",
      label: "Insert Edge",
      hint: "Insert an edge loop: hover a cage edge to preview the loop across its ring, click to insert",
      icon: "insert_edge",
      enabled: editingForm,
      selected: () => formState().tool === "loop",
      run: () => {
        const loop = formState().tool === "loop";
        formState().set({ tool: loop ? "select" : "loop" });
        if (loop) formSession.clearPreview();
      },
    },
    {
      id: "display_smooth",
      label: "Smooth",
      ariaLabel: "Smooth display",
      hint: "The converted body with the cage over it",
      icon: "display_smooth",
      enabled: hasDocument,
      selected: () => formState().display === "smooth",
      run: () => formState().set({ display: "smooth" }),
    },
    {
      id: "display_box",
      label: "Box",
      ariaLabel: "Box display",
      hint: "The cage faces only (the body hidden while editing)",
      icon: "display_box",
      enabled: hasDocument,
      selected: () => formState().display === "box",
      run: () => formState().set({ display: "box" }),
    },
    {
      id: "finish_form",
      label: "Finish Form",
      hint: "Leave the cage edit mode (Escape)",
      icon: "finish_form",
      enabled: editing,
      run: () => formSession.exit(),
    },
  ];
}

export const FORM_ESCAPE = "form.escape";

/** Escape while a cage is edited: a drag, the loop tool, then leaving the form. */
export function formCommands(): Command[] {
  return [
    {
      id: FORM_ESCAPE,
      label: "Leave the form",
      keys: [{ chord: "Escape", tier: "form" }],
      enabled: () => formSession.takesEscape(),
      run: () => formSession.escape(),
    },
  ];
}
