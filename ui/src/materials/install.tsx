/** Plugs the material UI into the page: its commands, the browser dialog, the viewport chip, body materials and colours. */
import { pageStorage } from "../base/storage";
import { extendTestHook } from "../registry/testHook";
import { bodyRows } from "../browser/bodyRows";
import { componentTarget } from "../browser/componentCommands";
import { featureMenuTarget } from "../browser/featureMenu";
import { implement } from "../registry/commands";
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { fromBase64, toBase64 } from "../files/bytes";
import { pickFile, saveFile } from "../files/exchange";
import { frameState, mainState, useMainStore } from "../store";
import { joinSlot } from "../registry/slots";
import type { Rgba } from "../mesh/qovr";
import { selectionState } from "../selection";
import { currentViewport } from "../viewport";
import { loadBodyMaterials } from "./actions";
import { MATERIAL_FILTER } from "./exchange";
import { setMaterialFiles } from "./files";
import { ChooserPopup, openChooser } from "./ChooserPopup";
import { materialState, useMaterialStore } from "./materialStore";
import { bodyColours } from "./bodyMaterials";
import { sessionBackend } from "./sessionBackend";
import type { MaterialTarget, TargetBody } from "./targets";
import { BodyRowChip, OccurrenceRowChip, ViewportMaterialChip } from "./chips";
import { registerRowChips } from "../browser/rowChips";
import { chunk, fromChunk, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

const MaterialBrowser = lazyOverlay(
  fromChunk(
    chunk("the material browser", () => import("./MaterialBrowser")),
    (m) => m.MaterialBrowser,
  ),
  () => useMaterialStore((s) => s.open),
);

const backend = sessionBackend();

function BrowserHost() {
  return (
    <>
      <MaterialBrowser backend={backend} />
      <ChooserPopup backend={backend} />
    </>
  );
}

// The body and component menus close before their command runs: where they stood is kept for the chooser.
let menuAt = { x: 200, y: 200 };

function openChooserFor(target: MaterialTarget | null): void {
  if (target?.kind === "bodies" && target.bodies.length > 0) openChooser({ target, ...menuAt });
}

function modelBodies(): TargetBody[] {
  const state = mainState();
  return bodyRows(
    (state.qovr?.bodies ?? []).map((b) => b.meta),
    state.document,
  ).map((row) => ({ id: row.id, featureId: row.featureId, name: row.name, sourceId: row.sourceId }));
}

/** The selected bodies as an assignment target. */
export function selectedBodiesTarget(): MaterialTarget {
  const ids = new Set(selectionState().selection.map((p) => p.bodyId));
  return { kind: "bodies", bodies: modelBodies().filter((b) => ids.has(b.id)) };
}

export function openMaterialBrowser(target: MaterialTarget | null, focus: string | null = null): void {
  materialState().openBrowser(target, focus);
}

function occurrenceTarget(): MaterialTarget | null {
  const target = componentTarget();
  if (!target?.path) return null;
  const path = target.path;
  const ids = new Set(
    bodyRows(
      (mainState().qovr?.bodies ?? []).map((b) => b.meta),
      mainState().document,
    )
      .filter(
        (r) => r.occurrenceId !== null && (r.occurrenceId === path || r.occurrenceId.startsWith(path + "/")),
      )
      .map((r) => r.id),
  );
  return { kind: "bodies", bodies: modelBodies().filter((b) => ids.has(b.id)) };
}

function hexToRgba(hex: string): Rgba {
  const n = parseInt(hex.slice(1), 16);
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255, 1];
}

let coloured = new Set<string>();

function applyAppearance(): void {
  const viewport = currentViewport();
  if (!viewport) return;
  const { appearance, bodyMaterials } = materialState();
  const colours = appearance ? bodyColours(bodyMaterials) : new Map<string, string>();
  for (const id of coloured) if (!colours.has(id)) viewport.setAppearance(id, null);
  for (const [id, colour] of colours) viewport.setAppearance(id, hexToRgba(colour));
  coloured = new Set(colours.keys());
}

function refreshBodyMaterials(): void {
  void loadBodyMaterials(
    backend,
    modelBodies().map((b) => b.id),
  );
}

export function installMaterials(): () => void {
  extendTestHook({ materialStore: useMaterialStore });
  const stops = [
    setMaterialFiles({
      pick: async () => {
        const file = await pickFile([MATERIAL_FILTER], "Import materials");
        return file ? { name: file.name, data: toBase64(file.bytes) } : null;
      },
      save: (name, bytes, mime) => saveFile(name, bytes, mime, [MATERIAL_FILTER]),
      decode: fromBase64,
      storage: pageStorage,
    }),
    joinSlot("dialogs", BrowserHost),
    joinSlot("viewportOverlays", ViewportMaterialChip),
    registerRowChips({ body: BodyRowChip, occurrence: OccurrenceRowChip }),
    watchFields(
      useMaterialStore,
      ["open", "libraryVersion", "appearance", "bodyMaterials"],
      (state, before) => {
        if (state.open !== before.open) frameState().set({ materialBrowserOpen: state.open });
        if (state.libraryVersion !== before.libraryVersion) refreshBodyMaterials();
        if (state.appearance !== before.appearance || state.bodyMaterials !== before.bodyMaterials)
          applyAppearance();
      },
    ),
    watchFields(
      useMainStore,
      [(s) => s.bodyMenu ?? s.treeMenu, "docId", "revision", "qovr"],
      (state, before) => {
        const menu = state.bodyMenu ?? state.treeMenu;
        if (menu && menu !== (before.bodyMenu ?? before.treeMenu)) menuAt = { x: menu.x, y: menu.y };
        if (
          state.docId !== before.docId ||
          state.revision !== before.revision ||
          state.qovr !== before.qovr
        ) {
          refreshBodyMaterials();
        }
      },
    ),
    registerTools("Model", [
      {
        id: "material_browser",
        icon: "materials",
        label: "Material Browser",
        hint: "Material browser: built-in, your library and the document's materials; search, filter, compare, duplicate and edit, assign to the selected bodies",
        enabled: hasDocument,
        run: () => {
          const target = selectedBodiesTarget();
          openMaterialBrowser(target.kind === "bodies" && target.bodies.length > 0 ? target : null);
        },
      },
    ]),
    implement("featureMenu.material", () => {
      const feature = featureMenuTarget();
      if (feature) openMaterialBrowser({ kind: "feature", featureId: feature.id, name: feature.name });
    }),
    implement("featureMenu.materialOfSelection", () => openMaterialBrowser(selectedBodiesTarget())),
    implement("bodyMenu.material", () => openChooserFor(selectedBodiesTarget())),
    implement("component.material", () => openChooserFor(occurrenceTarget())),
  ];
  return () => stops.forEach((stop) => stop());
}
