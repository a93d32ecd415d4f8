// The study dialog: a floating panel over the viewport that creates a study
// or edits one, with the tabs Model, Connections and Solution (Model and Flow
// for CFD studies). A study link opens it on a tab with a setting focused.

import { useEffect, useLayoutEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import { bodyRows } from "../browser/bodyRows";
import { asList, isRecord } from "../base/json";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { useConfirm } from "../ui/services";
import { Tab, TabList, TabPanel, Tabs } from "../ui/Tabs";
import { ConnectionsTab } from "./ConnectionsTab";
import { ensureSolvers } from "./feaApi";
import { feaState, useFeaStore, type FeaDialog } from "./feaStore";
import { FlowTab } from "./FlowTab";
import { settingTab, studyTabs, TAB_LABELS, type StudyTab } from "./links";
import { ModelTab } from "./ModelTab";
import { SettingsProvider } from "./settingFields";
import { SolutionTab } from "./SolutionTab";
import { storedStudy, studyDefs } from "./study";
import { studyFacts } from "./studyChecks";
import {
  createStudyDialogStore,
  isChanged,
  okDisabled,
  okProblem,
  STUDY_DIALOG_TEXTS,
} from "./studyDialogModel";
import { StudyInfoProvider, type StudyInfo } from "./studyInfo";
import { topologyFacts } from "./topology/checks";

type StudyRequest = Extract<FeaDialog, { kind: "study" }>;

export const STUDY_DIALOG_TEST_ID = "fea-study-dialog";
export const STUDY_DIALOG_KEY = "fea.study";

/** A fresh dialog for another study, or another analysis and name of a new one. */
export function studyDialogIdentity(request: StudyRequest): string {
  return request.studyId
    ? "study:" + request.studyId
    : "new:" + (request.analysis ?? "") + ":" + (request.name ?? "");
}

/** Focuses the field of a key: scrolled into the middle of the view, its control focused. */
function focusField(elements: Map<string, HTMLElement>, key: string): void {
  const element = elements.get(key);
  if (!element) return;
  element.scrollIntoView?.({ block: "center" });
  const control = element.matches("input, textarea, button, [tabindex]")
    ? element
    : element.querySelector<HTMLElement>("input, textarea, button, [tabindex]");
  control?.focus();
}

function useStudyInfoValue(studyId: string | null, ask: (dialog: FeaDialog) => void) {
  const document = useMainStore((s) => s.document);
  const qovr = useMainStore((s) => s.qovr);
  const status = useFeaStore((s) => (studyId ? s.status[studyId] : undefined));
  const solvers = useFeaStore((s) => s.solvers);
  const job = useFeaStore((s) => {
    const id = studyId ? s.current[studyId] : undefined;
    return id ? s.jobs[id] : undefined;
  });
  return useMemo<StudyInfo>(() => {
    const stored = studyId ? storedStudy(document, studyId) : undefined;
    const statusBodies = asList(status?.bodies).filter(isRecord);
    const bodies =
      statusBodies.length > 0
        ? statusBodies.map((b) => ({ id: String(b.id), label: String(b.label ?? b.id) }))
        : bodyRows(
            (qovr?.bodies ?? []).map((b) => b.meta),
            document,
          ).map((row) => ({ id: row.id, label: row.name }));
    return {
      facts: studyFacts(stored, status),
      bodies,
      components: (document?.components ?? []).map((c) => ({ id: c.id, name: c.name })),
      hasJoints: asList(document?.joints).length > 0,
      solvers,
      job: job ?? null,
      open: ask,
    };
  }, [studyId, document, qovr, status, solvers, job, ask]);
}

export function StudyDialog({ request }: { request: StudyRequest }) {
  const confirm = useConfirm();
  const [store] = useState(() =>
    createStudyDialogStore({
      root: studyDefs(mainState().schema),
      request,
      stored: request.studyId ? storedStudy(mainState().document, request.studyId) : undefined,
      facts: () =>
        request.studyId
          ? topologyFacts(
              storedStudy(mainState().document, request.studyId),
              feaState().status[request.studyId],
            )
          : topologyFacts(undefined, undefined),
    }),
  );
  const [elements] = useState(() => new Map<string, HTMLElement>());
  const tab = useStore(store, (s) => s.tab);
  const analysis = useStore(store, (s) => s.draft.analysis);
  const studyId = useStore(store, (s) => s.studyId);
  const focus = useStore(store, (s) => s.focus);
  const focusNonce = useStore(store, (s) => s.focusNonce);
  const disabled = useStore(store, okDisabled);
  const problem = useStore(store, okProblem);
  const loadedName = useStore(store, (s) => s.loaded.name);

  const ask = useMemo(
    () => (dialog: FeaDialog) => {
      void (async () => {
        if (
          isChanged(store.getState()) &&
          !(await confirm({
            title: STUDY_DIALOG_TEXTS.discardTitle,
            message: STUDY_DIALOG_TEXTS.discardMessage,
            confirmLabel: STUDY_DIALOG_TEXTS.discard,
            intent: "danger",
          }))
        )
          return;
        feaState().openDialog(dialog);
      })();
    },
    [store, confirm],
  );
  const info = useStudyInfoValue(studyId, ask);
  const context = useMemo(() => ({ store, elements }), [store, elements]);

  useEffect(() => ensureSolvers(), []);
  // A topology setup is checked against the study's loads and bodies, which may arrive or change meanwhile.
  useEffect(() => {
    if (analysis === "topology") store.getState().update((draft) => draft);
  }, [store, analysis, info.facts, info.bodies]);

  // A link's focus, and the same link again (a new nonce), lead to the key's tab and field.
  const nonce = request.nonce;
  useEffect(() => {
    if (request.focus)
      store.getState().focusOn(request.focus, request.tab ?? settingTab(request.focus, analysis));
    else if (request.tab) store.getState().setTab(request.tab);
    // Only a new request moves the focus; the analysis is read as it stands then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [nonce, request.focus, request.tab, store]);
  useLayoutEffect(() => {
    if (focus) focusField(elements, focus);
  }, [focus, focusNonce, tab, elements]);

  const tabs = studyTabs(analysis);
  const title = studyId === null ? STUDY_DIALOG_TEXTS.newTitle : STUDY_DIALOG_TEXTS.title(loadedName);
  return (
    <SettingsProvider value={context}>
      <StudyInfoProvider value={info}>
        <FloatingPanel
          title={title}
          layoutKey={STUDY_DIALOG_KEY}
          testId={STUDY_DIALOG_TEST_ID}
          mode={tab}
          className="w-[440px]"
          onClose={() => feaState().openDialog(null)}
          closeLabel={STUDY_DIALOG_TEXTS.close}
          footer={
            <>
              <Button intent="ghost" size="sm" onPress={() => feaState().openDialog(null)}>
                {STUDY_DIALOG_TEXTS.cancel}
              </Button>
              <span title={problem ?? undefined} data-testid="fea-study-ok" data-problem={problem ?? ""}>
                <Button size="sm" isDisabled={disabled} onPress={() => void store.getState().save()}>
                  {STUDY_DIALOG_TEXTS.ok}
                </Button>
              </span>
            </>
          }
        >
          <Tabs selectedKey={tab} onSelectionChange={(key) => store.getState().setTab(key as StudyTab)}>
            <TabList aria-label="Study settings" className="mb-2 border-b border-hairline">
              {tabs.map((t) => (
                <Tab key={t} id={t}>
                  {TAB_LABELS[t]}
                </Tab>
              ))}
            </TabList>
            <TabPanel id="model">
              <ModelTab />
            </TabPanel>
            {analysis === "cfd" ? (
              <TabPanel id="flow">
                <FlowTab />
              </TabPanel>
            ) : (
              <>
                <TabPanel id="connections">
                  <ConnectionsTab />
                </TabPanel>
                <TabPanel id="solution">
                  <SolutionTab />
                </TabPanel>
              </>
            )}
          </Tabs>
        </FloatingPanel>
      </StudyInfoProvider>
    </SettingsProvider>
  );
}

/** Draws the study dialog while the store asks for it. */
export function StudyDialogHost() {
  const dialog = useFeaStore((s) => s.dialog);
  if (dialog?.kind !== "study") return null;
  return <StudyDialog key={studyDialogIdentity(dialog)} request={dialog} />;
}
