// The feature dialog: a floating panel over the viewport with a Name row and
// the form generated from the feature type's inputs. A thin view over
// FeatureDialogModel, which holds the behaviour.

import { createElement, useEffect, useMemo, useState, useSyncExternalStore, type KeyboardEvent } from "react";
import { featureScope } from "../expr";
import { FormProvider, type FormContextValue } from "../forms/FormContext";
import { SchemaField } from "../forms/SchemaField";
import { ErrorLines, FieldRow } from "../forms/widgets";
import { Icon } from "../icons/Icon";
import { currentSession, type Op } from "../session";
import { deactivateActiveInput, registryState, meshIndex } from "../selection";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { TextField } from "../ui/Field";
import { FloatingPanel } from "../ui/FloatingPanel";
import { NoteBanner } from "../ui/Feedback";
import { featureDialogHooks, type Document, type OpError } from "../schema";
import { refCandidates } from "./candidates";
import { faceOwner } from "./extras";
import { featureFieldExtra } from "./FieldExtras";
import {
  DIALOG_TEXTS,
  downstreamLines,
  markersOf,
  NAME_PATH,
  ROOT_PATH,
  routeErrors,
  shownErrors,
  toggleMarker,
  type FeatureDialogRequest,
  type PreviewOutcome,
} from "./logic";
import { FeatureDialogModel, type DialogHost, type DialogSession } from "./dialogModel";
import { InstanceMarkers } from "./markers";
import { ProblemsBox, PROBLEMS_LAYER } from "./ProblemsBox";
import { setOpenDialog } from "./openDialog";
import { ownDialogOf } from "./ownDialogs";
import {
  previewSolve,
  Sketch3dEditor,
  sketch3dInputs,
  Sketch3dOverlay,
  type Sketch3dInputs,
} from "../sketch/sketch3dParts";

export const FEATURE_DIALOG_TEST_ID = "feature-dialog";

/** The page-wide session as the dialog needs it; without a session nothing previews or applies. */
const sessionLink: DialogSession = {
  get canPreview() {
    return currentSession()?.canPreview ?? false;
  },
  preview: (op, kind) => currentSession()?.preview(op as Op, kind) ?? Promise.resolve(null),
  stalePreview: () => currentSession()?.stalePreview(),
  clearPreview: () => currentSession()?.clearPreview(),
  apply: async (op) => {
    const session = currentSession();
    if (!session) throw new Error("no session");
    const result = await session.apply(op as Op);
    return {
      ok: result.ok,
      revision: result.revision,
      errors: result.errors as OpError[] | undefined,
      op: (result.op as Record<string, unknown> | null | undefined) ?? null,
    };
  },
  commitPreview: (revision) => currentSession()?.commitPreview(revision),
};

const storeHost: DialogHost = {
  selectFeature: (id) => mainState().selectFeature(id),
  close: () => mainState().openDialog(null),
  reveal: (ids) => {
    const now = mainState().revealedSketches;
    if (now.length !== ids.length || now.some((id, i) => id !== ids[i])) mainState().revealSketches(ids);
  },
  arm: (id) => registryState().activate(id),
  disarm: deactivateActiveInput,
  clearHighlights: () => {
    registryState().setExtra(PROBLEMS_LAYER, null);
    registryState().setEmphasis([]);
  },
};

/** Text-like inputs take Enter as OK. */
const ENTER_TYPES = new Set(["text", "number", "search", "email", "url", "tel", ""]);

export function FeatureDialog() {
  const request = useMainStore((s) => s.dialog) as FeatureDialogRequest | null;
  const schema = useMainStore((s) => s.schema);
  const features = useMainStore((s) => s.document?.features);
  if (!request || request.kind !== "feature" || !schema) return null;
  const own = ownDialogOf(request, features);
  if (own) return createElement(own, { request });
  return <OpenFeatureDialog request={request} />;
}

function OpenFeatureDialog({ request }: { request: FeatureDialogRequest }) {
  // The frame keys this component by the request's identity: one model per dialog.
  const [model] = useState(() => {
    const s = mainState();
    const featureId = request.mode === "edit" ? request.featureId : "";
    return new FeatureDialogModel(
      {
        schema: s.schema!,
        doc: s.document,
        request,
        scope: featureScope(s.document ?? {}, featureId, s.activeComponent),
      },
      sessionLink,
      storeHost,
    );
  });
  const state = useSyncExternalStore(model.subscribe, model.getState);
  const doc = useMainStore((s) => s.document);
  const bodyFeatures = useMainStore((s) => s.bodyFeatures);
  const activeComponent = useMainStore((s) => s.activeComponent);
  const preview = useMainStore((s) => s.preview);

  useEffect(() => {
    model.open();
    setOpenDialog(model);
    return () => {
      setOpenDialog(null);
      model.dispose();
    };
  }, [model]);

  const setup = model.setup;
  const result = (preview.result as PreviewOutcome | null) ?? null;
  const pending = preview.pending || state.queued;
  const errors = shownErrors(state.errors, result, pending);
  const routed = routeErrors(
    errors,
    state.fields.map((f) => f.path),
  );

  const featureId = setup.ok ? setup.featureId : "";
  const hooks = featureDialogHooks(setup.ok ? setup.type : null);
  const component = useMemo(() => {
    const own = (doc?.features ?? []).find((f) => f.id === featureId)?.component;
    return own === undefined ? activeComponent : (own ?? null);
  }, [doc, featureId, activeComponent]);

  // Resolving the document's parameters is not free: once per document, not per keystroke.
  const scope = useMemo(
    () => featureScope(doc ?? {}, featureId, activeComponent),
    [doc, featureId, activeComponent],
  );

  const context = ((): FormContextValue | null => {
    const s = mainState();
    if (!setup.ok || !s.schema) return null;
    const candidateContext = {
      doc: doc as Document | null,
      editedId: setup.mode === "edit" ? setup.featureId : null,
      component,
      inputs: state.inputs,
    };
    const typeOf = (id: string) => (doc?.features ?? []).find((f) => f.id === id)?.inputs.type;
    const faceBody =
      hooks.bodyFace !== undefined
        ? faceOwner(meshIndex(s.qovr ?? s.mesh).meta.values(), state.inputs[hooks.bodyFace])
        : null;
    return {
      defs: s.schema.$defs,
      doc,
      scope,
      fieldExtra: featureFieldExtra(setup.type, setup.featureId, scope, faceBody, setup.mode === "edit"),
      errors: routed.byField,
      bodyFeatures,
      refCandidates: (refType) => refCandidates(refType, candidateContext),
      featureCandidate: (id, refTypes) =>
        refCandidates("feature", candidateContext).some((c) => c.id === id) &&
        (refTypes.length === 0 || refTypes.includes(String(typeOf(id)))),
    };
  })();

  if (!setup.ok) {
    return (
      <FloatingPanel
        title={setup.title}
        onClose={() => mainState().openDialog(null)}
        testId={FEATURE_DIALOG_TEST_ID}
      >
        <p className="zorvi-body">{setup.text}</p>
      </FloatingPanel>
    );
  }

  const status = pending
    ? DIALOG_TEXTS.previewing
    : result
      ? result.ok === false
        ? DIALOG_TEXTS.previewFailed
        : DIALOG_TEXTS.preview
      : null;
  // OK waits only for an apply under way: pressing it otherwise validates and shows each problem.
  const okDisabled = state.busy;
  const markers = markersOf(state.inputs, result);
  const sketch3d = hooks.editor === "sketch3d" ? sketch3dInputs(state.inputs) : null;
  // Only this feature's own names in the preview mesh carry solved positions and DOF.
  const sketch3dSolve = previewSolve(setup.featureId, preview.mesh?.bodies ?? []);
  const setSketch3d = (inputs: Sketch3dInputs) => model.setInputs(inputs);
  const featureName = (id: string) => (doc?.features ?? []).find((f) => f.id === id)?.name ?? id;
  const downstream = downstreamLines(result, featureName);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      model.escape();
      return;
    }
    const target = event.target as HTMLInputElement;
    if (
      event.key === "Enter" &&
      !event.shiftKey &&
      !event.nativeEvent.isComposing &&
      target.tagName === "INPUT" &&
      ENTER_TYPES.has((target.getAttribute("type") ?? "").toLowerCase()) &&
      !okDisabled
    ) {
      event.preventDefault();
      void model.apply();
    }
  };

  return (
    <FloatingPanel
      title={
        <span className="flex items-center gap-2">
          <Icon name={setup.type} />
          <span className="truncate">{setup.title}</span>
          {status ? (
            <span
              className={
                "zorvi-caption " + (status === DIALOG_TEXTS.previewFailed ? "text-danger" : "text-fg-subtle")
              }
              data-testid="preview-status"
            >
              {status}
            </span>
          ) : null}
        </span>
      }
      label={setup.title}
      layoutKey={setup.layoutKey}
      testId={FEATURE_DIALOG_TEST_ID}
      footer={
        <>
          <Button intent="ghost" size="sm" isDisabled={state.busy} onPress={() => model.cancel()}>
            {DIALOG_TEXTS.cancel}
          </Button>
          <Button size="sm" isDisabled={okDisabled} onPress={() => void model.apply()}>
            {DIALOG_TEXTS.ok}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-2" onKeyDown={onKeyDown} data-feature-type={setup.type}>
        <FieldRow pathKey="name" label={DIALOG_TEXTS.name} errors={routed.byField[NAME_PATH.join(".")]}>
          <TextField
            aria-label={DIALOG_TEXTS.name}
            size="sm"
            value={state.name}
            placeholder={setup.mode === "create" ? DIALOG_TEXTS.automatic : undefined}
            onChange={(name) => model.setName(name)}
          />
        </FieldRow>
        {sketch3d ? (
          <Sketch3dEditor
            featureId={setup.featureId}
            inputs={sketch3d}
            onChange={setSketch3d}
            solve={sketch3dSolve}
          />
        ) : null}
        {context ? (
          <FormProvider value={context}>
            <SchemaField
              schema={setup.definition}
              value={state.inputs}
              onChange={(inputs) => model.setInputs(inputs as Record<string, unknown>)}
              path={[...ROOT_PATH]}
              root
            />
          </FormProvider>
        ) : null}
        {routed.unmatched.length > 0 ? (
          <NoteBanner intent="danger">
            <ErrorLines errors={routed.unmatched} />
          </NoteBanner>
        ) : null}
        <ProblemsBox errors={errors as OpError[]} onUse={(path, text) => model.setAt(path, text)} />
        {downstream.length > 0 ? (
          <NoteBanner intent="warning">
            {downstream.map((line, i) => (
              <div key={i}>{line}</div>
            ))}
          </NoteBanner>
        ) : null}
      </div>
      {sketch3d ? (
        <Sketch3dOverlay
          featureId={setup.featureId}
          inputs={sketch3d}
          solve={sketch3dSolve}
          onChange={setSketch3d}
          preview={(inputs) => model.previewWith(inputs)}
        />
      ) : null}
      {markers ? (
        <InstanceMarkers
          set={markers}
          onToggle={(index) => model.setInputs(toggleMarker(state.inputs, markers.key, index))}
        />
      ) : null}
    </FloatingPanel>
  );
}
