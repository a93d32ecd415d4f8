// The study dialog's state outside React: the draft and what it was loaded
// as, its problems, the setting to focus, and saving. Fields read it through
// selectors, so a keystroke redraws the field it changed and what depends on it.

import { createStore, type StoreApi } from "zustand/vanilla";
import type { Defs } from "../schema";
import type { Analysis } from "./catalogue";
import { createStudy, updateStudy } from "./feaApi";
import { feaState, type FeaDialog } from "./feaStore";
import { shownTab, type StudyTab } from "./links";
import { firstErrorText, settingErrors, type SettingErrors } from "./studyChecks";
import type { TopologyFacts } from "./topology/checks";
import {
  draftChanged,
  draftFromStudy,
  newDraft,
  newStudyRecord,
  studyChanges,
  withSetting,
  type SettingValue,
  type StudyDraft,
} from "./studyDraft";

type Rec = Record<string, unknown>;

export const STUDY_DIALOG_TEXTS = {
  newTitle: "New study",
  title: (name: string) => "Study " + name,
  ok: "OK",
  cancel: "Cancel",
  close: "Close study",
  nameBlank: "The study needs a name",
  discardTitle: "Discard the changes to this study?",
  discardMessage: "The study dialog closes without saving them.",
  discard: "Discard",
  outside: "FEA settings fields need a SettingsContext",
} as const;

export interface StudyDialogState {
  root: Defs;
  studyId: string | null;
  draft: StudyDraft;
  loaded: StudyDraft;
  errors: SettingErrors;
  tab: StudyTab;
  /** The setting to focus, and a count that asks again for the same one. */
  focus: string | null;
  focusNonce: number;
  saving: boolean;
  patch(key: string, value: SettingValue): void;
  update(change: (draft: StudyDraft) => StudyDraft): void;
  setTab(tab: StudyTab): void;
  /** Asks to focus a setting (its tab first). */
  focusOn(key: string | null, tab?: string): void;
  save(): Promise<boolean>;
}

export type StudyDialogStore = StoreApi<StudyDialogState>;

export interface StudyDialogOpen {
  root: Defs;
  request: Extract<FeaDialog, { kind: "study" }>;
  /** The stored study being edited; none for a new one. */
  stored?: Rec;
  /** The study's loads and bodies as they stand, which a topology setup is checked against. */
  facts?: () => TopologyFacts;
}

/** Why OK is disabled, as its tooltip; null when it may save. */
export function okProblem(state: Pick<StudyDialogState, "draft" | "errors" | "saving">): string | null {
  if (state.saving) return null;
  if (state.draft.name.trim() === "") return STUDY_DIALOG_TEXTS.nameBlank;
  return firstErrorText(state.errors, state.draft.analysis);
}

export const okDisabled = (state: Pick<StudyDialogState, "draft" | "errors" | "saving">) =>
  state.saving || state.draft.name.trim() === "" || state.errors.size > 0;

export const isChanged = (state: Pick<StudyDialogState, "draft" | "loaded">) =>
  draftChanged(state.draft, state.loaded);

export function createStudyDialogStore({ root, request, stored, facts }: StudyDialogOpen): StudyDialogStore {
  const errorsOf = (draft: StudyDraft) => settingErrors(root, draft, facts?.());
  const loaded = stored
    ? draftFromStudy(stored)
    : newDraft({ analysis: request.analysis as Analysis | undefined, name: request.name });
  return createStore<StudyDialogState>()((set, get) => {
    const withDraft = (draft: StudyDraft) => {
      // Another analysis may not have the tab that was open (CFD studies have Flow instead of Solution).
      set({ draft, errors: errorsOf(draft), tab: shownTab(get().tab, draft.analysis) });
    };
    return {
      root,
      studyId: stored && typeof stored.id === "string" ? stored.id : null,
      draft: loaded,
      loaded,
      errors: errorsOf(loaded),
      tab: shownTab(request.tab, loaded.analysis),
      focus: request.focus ?? null,
      focusNonce: 0,
      saving: false,
      patch: (key, value) => withDraft(withSetting(get().draft, key, value)),
      update: (change) => withDraft(change(get().draft)),
      setTab: (tab) => set({ tab: shownTab(tab, get().draft.analysis) }),
      focusOn: (key, tab) =>
        set((s) => ({
          focus: key,
          focusNonce: s.focusNonce + 1,
          tab: shownTab(tab ?? s.tab, s.draft.analysis),
        })),
      save: async () => {
        const state = get();
        if (okDisabled(state)) return false;
        set({ saving: true });
        try {
          const ok =
            state.studyId === null
              ? (await createStudy(newStudyRecord(state.draft))) !== null
              : await updateStudy(state.studyId, studyChanges(state.draft));
          if (ok) feaState().openDialog(null);
          return ok;
        } finally {
          set({ saving: false });
        }
      },
    };
  });
}
