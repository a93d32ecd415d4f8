// The feature menu's commands, for the feature the menu was opened on (the main
// store's `menu`), in the browser tree and the timeline alike. Comments,
// materials and the mesh tools belong to other parts of the page, which
// provide them with `implement` and read the same target.
import { featureTypeRecord, type Feature } from "../schema";
import { selectionState } from "../selection";
import { featuresOf } from "../store";
import { deleteFeature, editFeature, rollback, suppress, hasDocument, mainState } from "../session";
import { placeholder } from "../registry/placeholder";
import type { Command } from "../registry/commandTypes";

// The menu closes before a chosen command runs, so the last target is kept for it.
let lastFeature: string | null = null;

export function featureMenuTarget(): Feature | null {
  const id = mainState().menu?.featureId;
  if (typeof id === "string") lastFeature = id;
  return mainState().document?.features?.find((f) => f.id === lastFeature) ?? null;
}

export function editLabel(type: string): string {
  return featureTypeRecord(type)?.editLabel ?? "Edit Feature";
}

/** Whether a feature's type can carry a material: not construction geometry, nor a type whose record says no. */
export function takesMaterial(type: string): boolean {
  const record = featureTypeRecord(type);
  if (record?.takesMaterial === false) return false;
  const made = record?.produces ?? [];
  return !made.some((p) => p === "plane" || p === "axis" || p === "point" || p === "csys");
}

// The body menu closes before its command runs too: the body it was opened on is kept.
let lastBody: { id: string; occurrence: string | null } | null = null;

/** The body the body menu was opened on, with the occurrence path of an inserted part's body. */
export function bodyMenuTarget(): { id: string; occurrence: string | null } | null {
  const menu = mainState().bodyMenu;
  if (menu && typeof menu.bodyId === "string") {
    const meta = mainState().qovr?.bodies.find((b) => b.meta.id === menu.bodyId)?.meta;
    lastBody = { id: menu.bodyId, occurrence: meta?.occurrence_id ?? null };
  }
  return lastBody;
}

const selectedBodies = () => new Set(selectionState().selection.map((p) => p.bodyId)).size;

const withTarget = (run: (feature: Feature) => unknown) => () => {
  const feature = featureMenuTarget();
  return feature ? run(feature) : undefined;
};

const enabled = () => hasDocument() && featureMenuTarget() !== null;

export const FEATURE_MENU_COMMANDS: Command[] = [
  {
    id: "featureMenu.edit",
    label: () => editLabel(featureMenuTarget()?.inputs.type ?? ""),
    enabled,
    run: withTarget((f) => editFeature(f.id)),
  },
  {
    id: "featureMenu.rename",
    label: "Rename",
    enabled,
    run: withTarget((f) => mainState().startRenamingFeature(f.id)),
  },
  placeholder({ id: "featureMenu.comment", label: "Comment…", enabled }),
  placeholder({ id: "featureMenu.material", label: "Material…", enabled }),
  placeholder({
    id: "featureMenu.materialOfSelection",
    label: () => {
      const n = selectedBodies();
      return n > 1 ? "Material of " + n + " Selected Bodies…" : "Material of the Selected Body…";
    },
    enabled: () => enabled() && selectedBodies() > 0,
  }),
  {
    id: "featureMenu.suppress",
    label: () => (featureMenuTarget()?.suppressed ? "Unsuppress" : "Suppress"),
    enabled,
    run: withTarget((f) => suppress(f.id, !f.suppressed)),
  },
  {
    id: "featureMenu.rollback",
    label: "Roll Back To Here",
    enabled,
    run: withTarget((f) => {
      const doc = mainState().document;
      if (!doc) return;
      const owner = typeof f.component === "string" ? f.component : null;
      return rollback(featuresOf(doc, owner).indexOf(f) + 1);
    }),
  },
  placeholder({ id: "featureMenu.meshTools", label: "Mesh Tools…", enabled }),
  placeholder({ id: "featureMenu.toSmooth", label: "Convert to Smooth Body…", enabled }),
  placeholder({ id: "featureMenu.toBrep", label: "Convert to B-rep…", enabled }),
  // The body menu's material chooser, also the materials part's.
  placeholder({
    id: "bodyMenu.material",
    label: () => {
      const n = selectedBodies();
      return n > 1 ? "Material of " + n + " Bodies" : "Material";
    },
    enabled: hasDocument,
  }),
  // The sheet-metal and fastener parts' entries, for the body the menu was opened on.
  placeholder({ id: "bodyMenu.flatPattern", label: "Flat Pattern…", enabled: hasDocument }),
  placeholder({ id: "bodyMenu.editFastener", label: "Edit Fastener…", enabled: hasDocument }),
  {
    id: "featureMenu.delete",
    label: "Delete",
    enabled,
    run: withTarget((f) => deleteFeature(f.id)),
  },
];

export const MENU_SEPARATOR = "-";

/** The feature menu's entries for a feature type, in order. */
export function featureMenuIds(type: string): string[] {
  const ids = ["featureMenu.edit", "featureMenu.rename", "featureMenu.comment"];
  if (takesMaterial(type)) ids.push("featureMenu.material", "featureMenu.materialOfSelection");
  ids.push("featureMenu.suppress", "featureMenu.rollback");
  ids.push(...(featureTypeRecord(type)?.menuCommands ?? []));
  ids.push(MENU_SEPARATOR, "featureMenu.delete");
  return ids;
}
