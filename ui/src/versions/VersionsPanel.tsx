// The "Versions" side panel: save a version, the named versions (view,
// compare, restore, branch from, delete), the open branches (view, diff,
// merge, discard, new branch) and the history of main.
import { useState, type ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { currentSession } from "../session";
import { frameState, openBranches, useMainStore } from "../store";
import type { VersionInfo } from "../schema";
import { Button, ToggleButton } from "../ui/Button";
import { Card, Disclosure } from "../ui/Display";
import { Badge, NoteBanner, Spinner } from "../ui/Feedback";
import { TextField } from "../ui/Field";
import { SidePanel } from "../ui/SidePanel";
import { useAssistantStore } from "../assistant/assistantStore";
import { closeBranchView, viewBranch } from "../assistant/branchView";
import { DiffFigures } from "./DiffFigures";
import {
  actorLabel,
  freeName,
  historyRows,
  historyText,
  readBranch,
  versionAge,
  VERSION_TEXTS,
} from "./versionRules";
import {
  createBranch,
  deleteVersion,
  openMerge,
  restore,
  saveVersion,
  useVersionsStore,
  versionPlaceholder,
} from "./versionsService";

export const VERSIONS_TEXTS = {
  label: "Versions",
  close: "Close versions",
  nameField: "Version name",
  noteField: "Version note",
  notePlaceholder: "note (optional)",
  save: "Save version",
  named: "Named versions",
  branches: "Branches",
  newBranchField: "New branch name",
  newBranch: "New branch",
  history: "History of main",
  geometricDiff: "Geometric diff",
} as const;

function Section({ title, children }: { title: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2 border-b border-hairline px-3 py-3">
      <h3 className="zorvi-eyebrow text-fg-subtle">{title}</h3>
      {children}
    </section>
  );
}

function SaveForm({ versions }: { versions: readonly VersionInfo[] }) {
  const [name, setName] = useState("");
  const [note, setNote] = useState("");
  const placeholder = versionPlaceholder(versions);
  const save = async () => {
    if (await saveVersion(name, note)) {
      setName("");
      setNote("");
    }
  };
  return (
    <form
      className="flex flex-col gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <TextField
        aria-label={VERSIONS_TEXTS.nameField}
        placeholder={placeholder}
        value={name}
        onChange={setName}
        size="sm"
      />
      <TextField
        aria-label={VERSIONS_TEXTS.noteField}
        placeholder={VERSIONS_TEXTS.notePlaceholder}
        value={note}
        onChange={setNote}
        size="sm"
      />
      <Button type="submit" size="sm">
        {VERSIONS_TEXTS.save}
      </Button>
    </form>
  );
}

function BranchFrom({ version, taken }: { version: string; taken: readonly string[] }) {
  const [name, setName] = useState("");
  const placeholder = freeName(version + "-", taken);
  return (
    <div className="flex items-end gap-2">
      <TextField
        aria-label={"New branch from " + version}
        placeholder={placeholder}
        value={name}
        onChange={setName}
        size="sm"
        className="flex-1"
      />
      <Button size="sm" onPress={() => void createBranch(name.trim() || placeholder, { version })}>
        Create
      </Button>
    </div>
  );
}

function VersionRow({ version, branchNames }: { version: VersionInfo; branchNames: readonly string[] }) {
  const view = useAssistantStore((s) => s.branchView);
  const [branching, setBranching] = useState(false);
  const viewing = view?.at?.version === version.name && !view.base;
  const comparing = view?.base?.version === version.name;
  return (
    <li className="flex flex-col gap-1 rounded-control bg-raised p-2">
      <div className="zorvi-label text-fg">{version.name}</div>
      <div className="zorvi-caption text-fg-subtle">
        {version.branch +
          " rev " +
          version.revision +
          " · " +
          actorLabel(version.actor) +
          " · " +
          versionAge(version.created)}
      </div>
      {version.note ? <div className="zorvi-body-s">{version.note}</div> : null}
      <div className="flex flex-wrap gap-1">
        <ToggleButton
          size="xs"
          intent="outline"
          aria-label={"View version " + version.name}
          isSelected={viewing}
          onChange={() =>
            viewing
              ? closeBranchView()
              : viewBranch(version.branch, {
                  at: { revision: version.revision, version: version.name },
                  label: "version " + version.name,
                })
          }
        >
          View
        </ToggleButton>
        <ToggleButton
          size="xs"
          intent="outline"
          aria-label={"Compare " + version.name + " with the head"}
          isSelected={comparing}
          onChange={() =>
            comparing
              ? closeBranchView()
              : viewBranch("main", {
                  diff: true,
                  base: { branch: version.branch, revision: version.revision, version: version.name },
                  label: "main vs " + version.name,
                })
          }
        >
          Compare
        </ToggleButton>
        <Button
          size="xs"
          intent="outline"
          aria-label={"Restore " + version.name}
          onPress={() => void restore({ version: version.name })}
        >
          Restore
        </Button>
        <Button
          size="xs"
          intent="outline"
          aria-label={"Branch from " + version.name}
          onPress={() => setBranching((b) => !b)}
        >
          Branch
        </Button>
        <Button
          size="xs"
          intent="ghost"
          aria-label={"Delete version " + version.name}
          onPress={() => void deleteVersion(version.name)}
        >
          Delete
        </Button>
      </div>
      {branching ? <BranchFrom version={version.name} taken={branchNames} /> : null}
    </li>
  );
}

function BranchesSection() {
  const branches = useMainStore(useShallow((s) => openBranches(s))).map(readBranch);
  const all = useMainStore((s) => s.branches);
  const view = useAssistantStore((s) => s.branchView);
  const [name, setName] = useState("");
  const placeholder = freeName(
    "variant-",
    all.map((b) => b.name),
  );
  return (
    <Section title={VERSIONS_TEXTS.branches}>
      <ul className="flex flex-col gap-2">
        {branches.map((b) => {
          const live = view?.branch === b.name && !view.at && !view.base;
          return (
            <li key={b.name} className="flex flex-col gap-1 rounded-control bg-raised p-2">
              <div className="zorvi-label text-fg">{b.name}</div>
              <div className="zorvi-caption text-fg-subtle">
                {"from " + (b.base_branch ?? "main") + " rev " + b.base_rev + " · head " + b.head_rev}
              </div>
              <div className="flex flex-wrap gap-1">
                <ToggleButton
                  size="xs"
                  intent="outline"
                  aria-label={"View branch " + b.name}
                  isSelected={live && !view?.diff}
                  onChange={() => (live && !view?.diff ? closeBranchView() : viewBranch(b.name))}
                >
                  View
                </ToggleButton>
                <ToggleButton
                  size="xs"
                  intent="outline"
                  aria-label={"Diff branch " + b.name}
                  isSelected={live && Boolean(view?.diff)}
                  onChange={() =>
                    live && view?.diff ? closeBranchView() : viewBranch(b.name, { diff: true })
                  }
                >
                  Visual diff
                </ToggleButton>
                <Button
                  size="xs"
                  intent="outline"
                  aria-label={"Merge " + b.name}
                  onPress={() => void openMerge(b.name)}
                >
                  Merge…
                </Button>
                <Button
                  size="xs"
                  intent="ghost"
                  aria-label={"Discard " + b.name}
                  onPress={() => void currentSession()?.reject(b.name)}
                >
                  Discard
                </Button>
              </div>
            </li>
          );
        })}
      </ul>
      <div className="flex items-end gap-2">
        <TextField
          aria-label={VERSIONS_TEXTS.newBranchField}
          placeholder={placeholder}
          value={name}
          onChange={setName}
          size="sm"
          className="flex-1"
        />
        <Button
          size="sm"
          onPress={async () => {
            if (await createBranch(name.trim() || placeholder)) setName("");
          }}
        >
          {VERSIONS_TEXTS.newBranch}
        </Button>
      </div>
    </Section>
  );
}

function HistorySection() {
  const history = useVersionsStore((s) => s.history);
  const doc = useMainStore((s) => s.document);
  const rows = historyRows(history);
  return (
    <section className="px-3 py-3">
      <Disclosure title={VERSIONS_TEXTS.history}>
        {rows.length === 0 ? (
          <p className="zorvi-body-s text-fg-subtle">{VERSION_TEXTS.noHistory}</p>
        ) : (
          <ol className="flex flex-col gap-1">
            {rows.map((e) => (
              <li key={e.seq} className="zorvi-body-s flex items-center gap-2">
                <span className="tabular-nums text-fg-subtle">{e.seq}</span>
                <span className={e.active === false ? "flex-1 line-through" : "flex-1"}>
                  {historyText(e, doc)}
                </span>
                {(e.versions ?? []).map((v) => (
                  <Badge key={v}>{v}</Badge>
                ))}
                <Button
                  size="xs"
                  intent="ghost"
                  aria-label={"Restore revision " + e.seq}
                  onPress={() => void restore({ revision: e.seq })}
                >
                  Restore
                </Button>
              </li>
            ))}
          </ol>
        )}
      </Disclosure>
    </section>
  );
}

export function VersionsPanel() {
  const { versions, loading, error } = useVersionsStore(
    useShallow((s) => ({ versions: s.versions, loading: s.loading, error: s.error })),
  );
  const branches = useMainStore((s) => s.branches);
  const diff = useAssistantStore((s) => s.branchView?.diff ?? null);
  const newestFirst = [...versions].sort((a, b) => b.revision - a.revision);
  // The spinner stands only for the first load; later loads keep the list.
  const firstLoad = versions.length === 0 && !error;
  return (
    <SidePanel
      id="versions"
      label={VERSIONS_TEXTS.label}
      title={<h2 className="zorvi-title">{VERSIONS_TEXTS.label}</h2>}
      closeLabel={VERSIONS_TEXTS.close}
      onClose={() => frameState().togglePanel("versions")}
    >
      <Section title={VERSIONS_TEXTS.save}>
        <SaveForm versions={versions} />
      </Section>
      {diff ? (
        <Section title={VERSIONS_TEXTS.geometricDiff}>
          <Card>
            <DiffFigures diff={diff} />
          </Card>
        </Section>
      ) : null}
      <Section title={<span aria-label={VERSIONS_TEXTS.named}>{"Versions" + (loading ? " …" : "")}</span>}>
        {error ? <NoteBanner intent="danger">{error}</NoteBanner> : null}
        {loading && firstLoad ? (
          <Spinner label="Loading versions" />
        ) : newestFirst.length === 0 ? (
          error ? null : (
            <p className="zorvi-body-s text-fg-subtle">{VERSION_TEXTS.noVersions}</p>
          )
        ) : (
          <ul className="flex flex-col gap-2">
            {newestFirst.map((v) => (
              <VersionRow key={v.name} version={v} branchNames={branches.map((b) => b.name)} />
            ))}
          </ul>
        )}
      </Section>
      <BranchesSection />
      <HistorySection />
    </SidePanel>
  );
}
