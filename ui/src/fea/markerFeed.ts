// Keeps the viewport's simulation markers in step with the page: while the FEA
// workspace shows the setup of an active study, its markers (with the draft of
// an open dialog) go to the scene layer and to the callouts and legend.

import { asList, asRecord, isRecord } from "../base/json";
import { mainState, useMainStore } from "../store";
import { useSceneLayerStore, type FeaAxesMarker } from "../viewport";
import { modelSystems, storedShown } from "./axesDialogModel";
import { axesDrawing, type ShownAxes } from "./axesGeometry";
import { placementOf } from "./materialAxes";
import { feaState, useFeaStore } from "./feaStore";
import { buildMarkers, DRAFT_ID, MarkerModel, type BcMarker, type MarkerBody, type Vec3 } from "./markers";
import { NO_MARKERS as NONE, useMarkerStore, type MarkerState } from "./markerStore";
import { readStudy, storedStudies, storedStudy, studyDefs } from "./study";
import { liveParts, themeScale, useLiveDesign } from "./topology/liveDesign";
import { watchFields } from "../base/watchFields";

export { useMarkerStore, type MarkerState };

const EDITING = new Set(["load", "contact", "connector", "weld"]);

let cachedMesh: unknown = null;
let cachedModel: MarkerModel | null = null;

/** The displayed solid bodies as a marker model, made once per mesh. */
export function markerModel(): MarkerModel {
  const mesh = mainState().qovr;
  if (mesh !== cachedMesh || !cachedModel) {
    cachedMesh = mesh;
    const bodies = (mesh?.bodies ?? []).filter(
      (b) => b.meta.kind === undefined && b.meta.preview === undefined && b.meta.hidden !== true,
    );
    cachedModel = new MarkerModel(bodies as unknown as MarkerBody[]);
  }
  return cachedModel;
}

/** The axes of each direction-dependent body of the study: the dialog's draft (emphasised), else its stored ones. */
function currentAxes(studyId: string): FeaAxesMarker[] {
  const fea = feaState();
  const main = mainState();
  const bodies = main.qovr?.bodies ?? [];
  const drafts =
    fea.dialog?.kind === "material_axes" ? ((fea.draftAxes ?? {}) as Record<string, ShownAxes>) : {};
  const systems = modelSystems(
    asList(asRecord(main.document).features),
    bodies.map((b) => b.meta),
  );
  const out: FeaAxesMarker[] = [];
  for (const body of asList(fea.status[studyId]?.bodies).filter(isRecord)) {
    if (body.directional !== true) continue;
    const id = String(body.id);
    const shown = bodies.find((b) => b.meta.id === id);
    if (!shown) continue;
    const draft = drafts[id];
    const axes =
      draft ?? storedShown(body, placementOf(shown.meta.transform as number[] | undefined), systems);
    if (!axes) continue;
    const drawing = axesDrawing(shown.positions, axes);
    out.push({
      id: "axes:" + id,
      role: "support",
      fill: {
        triangles: new Float32Array(0),
        lines: new Float32Array(drawing.line.flat()),
        points: new Float32Array(0),
      },
      glyphs: drawing.glyphs,
      emphasised: draft !== undefined,
    });
  }
  return out;
}

/** The markers of the page now; none outside the FEA workspace's setup view. */
export function currentMarkers(): MarkerState {
  const main = mainState();
  const fea = feaState();
  const none = NONE;
  if (main.workspace !== "FEA" || fea.view !== "setup" || fea.studyId === null) return none;
  const stored = storedStudy(main.document, fea.studyId);
  if (!stored) return none;
  const defs = studyDefs(main.schema);
  const studies = storedStudies(main.document);
  const markers = buildMarkers(
    readStudy(stored, defs),
    fea,
    fea.status[fea.studyId],
    {
      model: markerModel(),
      streamOf: (id) => {
        const cfd = asRecord(studies.find((s) => s.id === id)?.cfd);
        const direction = Array.isArray(cfd.direction) ? (cfd.direction as Vec3) : null;
        return studies.some((s) => s.id === id && s.analysis === "cfd") ? (direction ?? [1, 0, 0]) : null;
      },
    },
    (id) => {
      const name = studies.find((s) => s.id === id)?.name;
      return typeof name === "string" ? name : undefined;
    },
  );
  const dialog = fea.dialog;
  const editing = dialog !== null && EDITING.has(dialog.kind);
  const draft = fea.draftLoad ?? fea.draftPair ?? fea.draftConnector ?? fea.draftWeld;
  const draftId = draft && typeof draft.id === "string" && draft.id !== "" ? draft.id : DRAFT_ID;
  return {
    markers,
    emphasis: editing ? draftId : fea.selectedLoad,
    dim: editing,
    centre: markerModel().centre,
    axes: currentAxes(fea.studyId),
  };
}

/** Follows the stores; the returned function stops and clears the markers. */
export function startMarkerFeed(): () => void {
  let queued = false;
  const refresh = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      const state = currentMarkers();
      useMarkerStore.setState(state);
      // The results and mesh views draw through the results feed.
      if (mainState().workspace === "FEA" && feaState().view !== "setup") return;
      // A running optimisation's live design is drawn with the markers.
      const live = mainState().workspace === "FEA" ? useLiveDesign.getState().shown : null;
      useSceneLayerStore
        .getState()
        .setFea(
          live
            ? { ...state, ...liveParts(live, themeScale(), feaState().bands) }
            : state.markers.length > 0 ||
                state.axes.length > 0 ||
                (mainState().workspace === "FEA" && feaState().studyId !== null)
              ? state
              : null,
        );
    });
  };
  const stops = [
    watchFields(useMainStore, ["workspace", "document", "qovr", "schema"], refresh),
    watchFields(
      useFeaStore,
      [
        "studyId",
        "view",
        "dialog",
        "selectedLoad",
        "draftLoad",
        "draftPair",
        "draftConnector",
        "draftWeld",
        "draftAxes",
        "status",
      ],
      refresh,
    ),
    useLiveDesign.subscribe(refresh),
  ];
  refresh();
  return () => {
    stops.forEach((stop) => stop());
    useMarkerStore.setState(NONE);
    useSceneLayerStore.getState().setFea(null);
  };
}

/** Opens the dialog of a study's condition, pair, connector or weld. */
export function openItemDialog(studyId: string, what: BcMarker["what"], id: string): void {
  const study = readStudy(storedStudy(mainState().document, studyId) ?? {}, studyDefs(mainState().schema));
  const open = feaState().openDialog;
  switch (what) {
    case "load": {
      const load = study.loads.find((l) => l.id === id);
      if (load) open({ kind: "load", studyId, loadId: id, loadKind: String(load.kind) });
      break;
    }
    case "pair":
      open({ kind: "contact", studyId, pairId: id });
      break;
    case "connector": {
      const connector = study.connectors.find((c) => c.id === id);
      if (connector)
        open({
          kind: "connector",
          studyId,
          connectorId: id,
          connectorKind: String(connector.kind ?? "spring"),
        });
      break;
    }
    case "weld": {
      const weld = study.welds.find((w) => w.id === id);
      if (weld) open({ kind: "weld", studyId, weldId: id, weldKind: String(weld.kind ?? "fillet") });
      break;
    }
  }
}
