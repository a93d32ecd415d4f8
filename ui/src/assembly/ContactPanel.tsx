// A contact set: the components that must not pass through each other, how
// contact is detected and what it does, checked live at the current pose.
import { useEffect } from "react";
import { registryState } from "../selection";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ErrorAlert } from "../ui/Feedback";
import { FIELD, Labelled } from "../ui/plainFields";
import {
  CONTACT_ACTIONS,
  CONTACT_METHODS,
  contactLine,
  contactSummary,
  useContactStore,
  type ContactSet,
} from "./contactModel";
import { pathLabel } from "./interferenceTexts";
import { bodiesUnder, Choice, ComponentPicker, useEditedRecord } from "./panelFields";
import { contactModel } from "./panelModels";
import { panelState } from "./panelStore";

export const CONTACT_TEXTS = {
  components: "Components",
  all: "all",
  detection: "Detection",
  onContact: "On contact",
  enabled: "Enabled (checked by drags and motion studies)",
  name: "Name",
  namePlaceholder: "automatic",
  cancel: "Cancel",
  ok: "OK",
} as const;

/** The highlight layer of the bodies in contact. */
export const CONTACT_CHECK_LAYER = "assembly:contact-check";

export function ContactPanel() {
  const { draft, live, saving } = useContactStore();
  const doc = useMainStore((s) => s.document);
  const revision = useMainStore((s) => s.revision);
  useEditedRecord(contactModel, "contact_sets");
  useEffect(() => contactModel.check(), [revision]);
  // The bodies of the pairs in contact now.
  const contacts = live.result?.contacts;
  useEffect(() => {
    const refs = bodiesUnder([...new Set((contacts ?? []).flatMap((c) => [c.a, c.b]))]);
    registryState().setExtra(CONTACT_CHECK_LAYER, refs.length > 0 ? [{ refs, style: "highlight" }] : null);
  }, [contacts]);
  useEffect(() => () => registryState().setExtra(CONTACT_CHECK_LAYER, null), []);
  const label = (path: string) => (doc ? pathLabel(doc, path) : path);
  const change = (update: Partial<ContactSet>) => contactModel.change(update);
  const commit = async () => {
    if (await contactModel.commit()) panelState().close();
  };
  return (
    <div className="flex flex-col gap-2 p-2">
      <ComponentPicker
        label={CONTACT_TEXTS.components}
        paths={draft.occurrences}
        emptyText={CONTACT_TEXTS.all}
        onChange={(occurrences) => change({ occurrences })}
      />
      <Choice
        label={CONTACT_TEXTS.detection}
        value={draft.method}
        options={CONTACT_METHODS}
        onChange={(method) => change({ method })}
      />
      <Choice
        label={CONTACT_TEXTS.onContact}
        value={draft.action}
        options={CONTACT_ACTIONS}
        onChange={(action) => change({ action })}
      />
      <label className="zorvi-body-s flex items-center gap-2">
        <input
          type="checkbox"
          className="size-3.5 accent-[var(--q-signal)]"
          checked={draft.enabled}
          onChange={(event) => change({ enabled: event.target.checked })}
        />
        {CONTACT_TEXTS.enabled}
      </label>
      <Labelled label={CONTACT_TEXTS.name}>
        <input
          aria-label={CONTACT_TEXTS.name}
          className={FIELD}
          value={draft.name}
          placeholder={CONTACT_TEXTS.namePlaceholder}
          onChange={(event) => change({ name: event.target.value })}
        />
      </Labelled>
      {live.error !== null ? <ErrorAlert>{live.error}</ErrorAlert> : null}
      <p className="zorvi-body-s text-fg-muted">{contactSummary(live)}</p>
      {live.result?.contacts.map((pair, index) => (
        <p key={index} className="zorvi-body-s text-fg">
          {contactLine(pair, label)}
        </p>
      ))}
      <div className="flex justify-end gap-2">
        <Button intent="ghost" onPress={() => panelState().close()}>
          {CONTACT_TEXTS.cancel}
        </Button>
        <Button isDisabled={saving} onPress={() => void commit()}>
          {CONTACT_TEXTS.ok}
        </Button>
      </div>
    </div>
  );
}
