// The profile editor: a profile's own values over what it inherits, viewed as
// settings or as changes against its parent, saved as a new version, or a new
// profile inheriting from another.
import { useEffect, useState } from "react";
import { Button } from "../ui/Button";
import { Checkbox, OptionChoice } from "../ui/Choice";
import { FloatingPanel } from "../ui/FloatingPanel";
import { FIELD } from "../ui/plainFields";
import type { BuildJob } from "./plateModel";
import { printSession } from "./printSession";
import { printState, usePrintStore, type PrintDialog } from "./printStore";
import { SettingsForm } from "./SettingsForm";
import {
  changedKeys,
  displayValue,
  KIND_LABELS,
  profileChain,
  schemaDefaults,
  type ResolvedProfile,
} from "./settingsRules";

type ProfileDialog = Extract<PrintDialog, { kind: "profile" }>;

export const PROFILE_TEXTS = {
  locked: "Locked for qualified production: it cannot be changed.",
  builtin: "Built-in profiles are read-only.",
  duplicate: " Duplicate it to make an editable profile that inherits from it.",
  noParent: "nothing (schema defaults)",
  noDifferences: (from: string) => "No differences: every value comes from " + from + ".",
} as const;

interface Loaded {
  profile: ResolvedProfile | null;
  parent: ResolvedProfile | null;
}

export function ProfileEditor({ dialog, job }: { dialog: ProfileDialog; job: BuildJob | null }) {
  const session = printSession();
  const schema = usePrintStore((s) => s.schema);
  const list = usePrintStore((s) => s.profiles[dialog.family]) ?? [];
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [own, setOwn] = useState<Record<string, unknown>>({});
  const [name, setName] = useState("");
  const [view, setView] = useState<"settings" | "changes">("settings");
  const [use, setUse] = useState(true);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void (async () => {
      await session.loadProfiles(dialog.family);
      const profile = dialog.id ? await session.resolve(dialog.id, null, true) : null;
      const parentId = dialog.id ? (profile?.profile.inherits ?? null) : dialog.parent;
      const parent = parentId ? await session.resolve(parentId) : null;
      if (!live) return;
      setLoaded({ profile, parent });
      setOwn({ ...(profile?.profile.settings ?? {}) });
      setName(
        profile?.profile.name ??
          (parent ? parent.profile.name + " (copy)" : "My " + KIND_LABELS[dialog.profileKind].toLowerCase()),
      );
    })();
    return () => {
      live = false;
    };
  }, [session, dialog]);

  const close = () => printState().set({ dialog: null });
  const kind = KIND_LABELS[dialog.profileKind].toLowerCase();
  const entry = loaded?.profile?.profile ?? null;
  const readOnly = !!entry && (!!entry.builtin || !!entry.locked);
  const title = dialog.id
    ? (readOnly ? kind + " profile" : "Edit " + kind + " profile") + (entry ? ": " + entry.name : "")
    : "New " + kind + " profile";
  const parentName = loaded?.parent?.profile.name ?? null;
  const chain = dialog.id
    ? profileChain(dialog.id, list).slice(1)
    : dialog.parent
      ? profileChain(dialog.parent, list)
      : [];
  const base = loaded?.parent?.values ?? schemaDefaults(schema, [dialog.profileKind], dialog.family);
  const changes = changedKeys(base, own);
  const effective = { ...base, ...own };

  const save = async () => {
    setBusy(true);
    let id: string | null;
    if (dialog.id && entry)
      id = await session.updateProfile(
        { id: entry.id, version: entry.version, family: dialog.family },
        name.trim(),
        entry.settings ?? {},
        own,
      );
    else {
      id = await session.createProfile({
        kind: dialog.profileKind,
        family: dialog.family,
        name: name.trim(),
        settings: own,
        inherits: dialog.parent,
      });
      if (id && use && dialog.fromJob && job) await session.setJobProfile(job, dialog.profileKind, id);
    }
    setBusy(false);
    if (id) close();
  };

  return (
    <FloatingPanel
      title={title}
      layoutKey="am.profile"
      placement="center"
      onClose={close}
      testId="print-profile"
      footer={
        <div className="flex flex-wrap items-center justify-end gap-2">
          {!dialog.id && dialog.fromJob ? (
            <Checkbox isSelected={use} onChange={setUse}>
              Use in this build job
            </Checkbox>
          ) : null}
          {dialog.id ? (
            <Button
              intent="secondary"
              size="sm"
              onPress={() =>
                printState().set({ dialog: { ...dialog, id: null, parent: dialog.id, fromJob: !!job } })
              }
            >
              Duplicate
            </Button>
          ) : null}
          <Button intent="secondary" size="sm" onPress={close}>
            {readOnly ? "Close" : "Cancel"}
          </Button>
          {readOnly ? null : (
            <Button
              intent="primary"
              size="sm"
              isDisabled={busy || name.trim() === "" || !loaded}
              onPress={() => void save()}
            >
              {dialog.id ? "Save version" : "Create"}
            </Button>
          )}
        </div>
      }
    >
      <div className="flex w-[28rem] flex-col gap-2">
        <div className="flex items-center gap-2">
          {entry?.builtin ? (
            <span className="zorvi-caption rounded-mark bg-raised px-1">built-in</span>
          ) : null}
          {entry?.locked && !entry.builtin ? (
            <span className="zorvi-caption rounded-mark bg-raised px-1">locked</span>
          ) : null}
          {entry?.version !== undefined ? (
            <span className="zorvi-caption text-fg-subtle">{"version " + entry.version}</span>
          ) : null}
        </div>
        {readOnly ? (
          <p className="zorvi-caption text-fg">
            {(entry?.locked && !entry.builtin ? PROFILE_TEXTS.locked : PROFILE_TEXTS.builtin) +
              PROFILE_TEXTS.duplicate}
          </p>
        ) : null}
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">Name</span>
          <input
            aria-label="Name"
            className={FIELD}
            value={name}
            disabled={readOnly}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <p className="zorvi-caption text-fg-subtle">
          {"Inherits: " + (chain.length > 0 ? chain.map((p) => p.name).join(" ← ") : PROFILE_TEXTS.noParent)}
        </p>
        <OptionChoice
          label="View"
          value={view}
          options={[
            ["settings", "Settings"],
            ["changes", "Changes vs " + (parentName ?? "defaults") + " (" + changes.length + ")"],
          ]}
          onChange={setView}
        />
        {view === "settings" ? (
          <SettingsForm
            label={KIND_LABELS[dialog.profileKind] + " profile"}
            kinds={[dialog.profileKind]}
            family={dialog.family}
            base={{ values: base, source: () => parentName ?? "the defaults" }}
            own={own}
            editable={!readOnly}
            onSet={(key, value) => setOwn((o) => ({ ...o, [key]: value }))}
            onReset={(key) =>
              setOwn((o) => {
                const next = { ...o };
                delete next[key];
                return next;
              })
            }
          />
        ) : changes.length === 0 ? (
          <p className="zorvi-caption text-fg">
            {PROFILE_TEXTS.noDifferences(parentName ?? "the schema defaults")}
          </p>
        ) : (
          <table className="zorvi-caption w-full text-left">
            <thead>
              <tr>
                <th>Setting</th>
                <th>{parentName ?? "Default"}</th>
                <th>This profile</th>
              </tr>
            </thead>
            <tbody>
              {changes.map((key) => {
                const def = schema?.settings.find((d) => d.key === key);
                return (
                  <tr key={key}>
                    <td>{def?.label ?? key}</td>
                    <td>{displayValue(base[key], def?.unit)}</td>
                    <td>{displayValue(effective[key], def?.unit)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>
    </FloatingPanel>
  );
}
