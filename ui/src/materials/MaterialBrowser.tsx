/** The full-screen material browser: scopes and categories, the list, and the focused material's panel. */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { call, rpc } from "../backend";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ModalDialog } from "../ui/Dialog";
import { useConfirm } from "../ui/services";
import { cx } from "../ui/cx";
import {
  assignMaterial,
  deleteMaterial,
  loadRows,
  MATERIAL_REQUEST_MS,
  promoteToLibrary,
  pushToDocument,
  syncFromLibrary,
  type MaterialBackend,
} from "./actions";
import { BROWSER_TEXTS } from "./browserTexts";
import { LeftColumn } from "./LeftColumn";
import { ListColumn, useShownRows } from "./ListColumn";
import { MaterialDetails, type DetailActions } from "./MaterialDetails";
import { MaterialEditor } from "./MaterialEditor";
import { duplicateMaterial, materialIdFor, newMaterial } from "./ids";
import { materialState, useMaterialStore } from "./materialStore";
import { ExportPanel, ImportPanel, MaterialComparison, type PickedMaterialFile } from "./MaterialPanels";
import { materialFiles } from "./files";
import { initialQuery, queryState, setQuery, useBrowserQuery } from "./browserQuery";
import { useMaterialDetails } from "./records";
import { resetLabel, targetLabel } from "./targets";
import type { Material, MaterialRow } from "./types";

type RightPanel =
  | { kind: "none" }
  | {
      kind: "editor";
      material: Material;
      isNew: boolean;
      scope: "doc" | "user";
      documentCopy: boolean;
      users: string[];
    }
  | { kind: "import"; file: PickedMaterialFile }
  | { kind: "export" };

export function MaterialBrowser({ backend }: { backend: MaterialBackend }) {
  const open = useMaterialStore((s) => s.open);
  if (!open) return null;
  return <BrowserDialog backend={backend} />;
}

function BrowserDialog({ backend }: { backend: MaterialBackend }) {
  const store = useMaterialStore();
  const docId = useMainStore((s) => s.docId);
  const permission = useMainStore((s) => s.permission);
  const canWrite = permission === "write";
  const confirm = useConfirm();
  useState(() => setQuery(initialQuery()));
  const [panel, setPanel] = useState<RightPanel>({ kind: "none" });
  const target = store.target;
  const study = target?.kind === "fea";

  useEffect(() => {
    void loadRows(backend);
  }, [backend, store.libraryVersion, docId]);

  const taken = useMemo(() => store.rows.map((r) => r.id), [store.rows]);
  const focusRow = store.rows.find((r) => r.id === store.focus) ?? null;
  const wanted = store.view === "compare" ? store.compare : store.focus ? [store.focus] : [];
  const details = useMaterialDetails(backend, wanted, store.libraryVersion);
  const focusDetail = store.focus ? details.get(store.focus) : undefined;
  const [usage, setUsage] = useState<string[]>([]);

  useEffect(() => {
    if (!store.focus) return;
    let live = true;
    call(backend, rpc.materials.usage, { id: store.focus }, MATERIAL_REQUEST_MS).then(
      (answer) => {
        if (!live) return;
        const lines = answer.documents.map(
          (d) =>
            "document " +
            (d.name ?? d.doc_id) +
            ": " +
            (d.used_by?.length ?? 0) +
            " use(s)" +
            (d.holds_copy ? " (holds a copy)" : ""),
        );
        setUsage(lines);
      },
      () => live && setUsage([]),
    );
    return () => {
      live = false;
    };
  }, [backend, store.focus, store.libraryVersion]);

  const close = () => materialState().close();
  const title = BROWSER_TEXTS.title + (target ? " for " + targetLabel(target) : "");

  const startNew = () => {
    const into = docId ? "doc" : "user";
    const pick = queryState().pick;
    const category = pick.kind === "category" ? pick.key.split("/") : undefined;
    const material = newMaterial(
      materialIdFor(into, BROWSER_TEXTS.newName, taken),
      BROWSER_TEXTS.newName,
      category,
    );
    setPanel({ kind: "editor", material, isNew: true, scope: into, documentCopy: false, users: [] });
  };

  const startImport = async () => {
    const file = await materialFiles().pick();
    if (file) setPanel({ kind: "import", file });
  };

  const assign = (id: string | null) => {
    if (target) void assignMaterial(backend, target, id).then((ok) => ok && close());
  };
  const assignRef = useRef(assign);
  useLayoutEffect(() => {
    assignRef.current = assign;
  });
  const onAssign = useCallback((id: string) => assignRef.current(id), []);
  const onPick = useCallback((id: string) => {
    materialState().setFocus(id);
    setPanel((p) => (p.kind === "editor" ? p : { kind: "none" }));
  }, []);

  const usedByLines =
    docId === null
      ? ["no document open"]
      : focusDetail?.used_by?.length
        ? ["document: " + focusDetail.used_by.join(", ")].concat(usage)
        : usage.length
          ? usage
          : ["nothing in this document"];

  const detailActions = (row: MaterialRow | null, material: Material): DetailActions => {
    const scopeOf = row?.scope ?? focusDetail?.scope ?? "builtin";
    const inDocument = scopeOf === "doc" || row?.in_document === true;
    return {
      assign: target ? () => assign(material.id) : undefined,
      copyInto: (where) => {
        if (where === "doc") void pushToDocument(backend, material.id);
        else void promoteToLibrary(backend, material, taken);
      },
      duplicate: () => {
        const into = docId ? "doc" : "user";
        const copy = duplicateMaterial(material, "", material.name + " (copy)");
        setPanel({
          kind: "editor",
          material: copy,
          isNew: true,
          scope: into,
          documentCopy: false,
          users: [],
        });
      },
      edit:
        scopeOf === "builtin" || (scopeOf === "user" && !canWrite && !inDocument)
          ? undefined
          : () =>
              setPanel({
                kind: "editor",
                material,
                isNew: false,
                scope: scopeOf === "doc" ? "doc" : "user",
                documentCopy: scopeOf === "user" && inDocument && !canWrite,
                users: focusDetail?.used_by ?? [],
              }),
      promote: scopeOf === "doc" ? () => void promoteToLibrary(backend, material, taken) : undefined,
      push:
        scopeOf !== "doc" && !inDocument && docId
          ? () => void pushToDocument(backend, material.id)
          : undefined,
      remove:
        scopeOf === "doc"
          ? async () => {
              const users = focusDetail?.used_by ?? [];
              if (users.length > 0) {
                const ok = await confirm({
                  title: "Delete " + material.name + "?",
                  message: users.join(", ") + " get their default material back (undo brings it back).",
                  confirmLabel: "Delete",
                  intent: "danger",
                });
                if (!ok) return;
              }
              void deleteMaterial(backend, material.id);
            }
          : undefined,
      removeFromLibrary:
        scopeOf === "user" && canWrite
          ? async () => {
              const ok = await confirm({
                title: "Delete " + material.name + " from your library?",
                message: "The library file is removed; this cannot be undone. Documents keep their copies.",
                confirmLabel: "Delete",
                intent: "danger",
              });
              if (ok) void deleteMaterial(backend, material.id);
            }
          : undefined,
      sync: () => void syncFromLibrary(backend, material.id),
      copyDisabled: {
        doc: docId ? null : "no document open",
        user: canWrite ? null : "needs write permission",
      },
      usage: usedByLines,
    };
  };

  let right;
  if (panel.kind === "editor") {
    right = (
      <MaterialEditor
        key={panel.material.id + String(panel.isNew)}
        backend={backend}
        initial={panel.material}
        isNew={panel.isNew}
        scope={panel.scope}
        documentCopy={panel.documentCopy}
        users={panel.users}
        taken={taken}
        onClose={() => setPanel({ kind: "none" })}
      />
    );
  } else if (panel.kind === "import") {
    right = (
      <ImportPanel
        backend={backend}
        file={panel.file}
        hasDocument={docId !== null}
        canWrite={canWrite}
        storage={materialFiles().storage()}
        onClose={() => setPanel({ kind: "none" })}
      />
    );
  } else if (panel.kind === "export") {
    right = (
      <ExportHost
        backend={backend}
        study={study}
        hasDocument={docId !== null}
        onClose={() => setPanel({ kind: "none" })}
      />
    );
  } else if (store.view === "compare") {
    right = (
      <MaterialComparison
        details={details}
        ids={store.compare}
        units={store.units}
        onRemove={(id) => materialState().toggleCompare(id)}
      />
    );
  } else if (focusDetail) {
    right = (
      <MaterialDetails
        detail={focusDetail}
        fullDesignation={focusRow?.full_designation}
        units={store.units}
        actions={detailActions(focusRow, focusDetail.material)}
      />
    );
  } else {
    right = <p className="text-fg-muted">{BROWSER_TEXTS.pick}</p>;
  }

  return (
    <ModalDialog
      isOpen
      title={title}
      label={title}
      onOpenChange={(o) => !o && close()}
      closeButton={false}
      testId="material-browser"
      className="h-[calc(100vh-32px)] max-w-none"
      footer={
        target ? (
          <div className="flex flex-1 items-center gap-2">
            <span className="flex-1 text-fg-muted">{BROWSER_TEXTS.footer(targetLabel(target))}</span>
            <Button intent="outline" onPress={() => assign(null)}>
              {resetLabel(target)}
            </Button>
          </div>
        ) : undefined
      }
    >
      <div
        // The dialog body sizes to its content; the browser takes the screen less the header (and footer).
        className={cx(
          "flex min-h-0 flex-col gap-2",
          target ? "h-[calc(100vh-172px)]" : "h-[calc(100vh-112px)]",
        )}
        data-layout-key="materials"
      >
        <div className="flex items-center gap-3">
          <label className="flex items-center gap-1 text-fg">
            <input
              type="checkbox"
              checked={store.appearance}
              onChange={(e) => materialState().setAppearance(e.target.checked)}
            />
            {BROWSER_TEXTS.appearance}
          </label>
          <div role="radiogroup" aria-label="View" className="flex gap-1">
            {(["browse", "compare"] as const).map((view) => (
              <button
                key={view}
                role="radio"
                aria-checked={store.view === view}
                className={cx(
                  "rounded-control px-2 py-0.5 text-xs",
                  store.view === view ? "bg-action text-on-action" : "text-fg-muted hover:bg-raised",
                )}
                onClick={() => {
                  materialState().setView(view);
                  if (panel.kind !== "editor") setPanel({ kind: "none" });
                }}
              >
                {view === "browse" ? BROWSER_TEXTS.browse : BROWSER_TEXTS.compare(store.compare.length)}
              </button>
            ))}
          </div>
          <span className="flex-1" />
          <Button size="sm" intent="ghost" onPress={close}>
            {BROWSER_TEXTS.close}
          </Button>
        </div>
        <div className="grid min-h-0 flex-1 grid-cols-[15rem_minmax(22rem,1fr)_minmax(26rem,1.4fr)] gap-3">
          <nav
            aria-label="Material categories"
            className="zorvi-scrollbar flex min-h-0 flex-col gap-2 overflow-auto"
          >
            <LeftColumn />
          </nav>
          <section aria-label="Material list" className="flex min-h-0 flex-col gap-2">
            <ListColumn study={study} onPick={onPick} onAssign={target ? onAssign : undefined}>
              <span title={BROWSER_TEXTS.importHint}>
                <Button size="xs" intent="outline" onPress={() => void startImport()}>
                  Import…
                </Button>
              </span>
              <Button size="xs" intent="outline" onPress={() => setPanel({ kind: "export" })}>
                Export…
              </Button>
              <Button size="xs" onPress={startNew}>
                New material
              </Button>
            </ListColumn>
          </section>
          <section
            aria-label="Material panel"
            className="zorvi-scrollbar flex min-h-0 flex-col overflow-auto"
          >
            {right}
          </section>
        </div>
      </div>
    </ModalDialog>
  );
}

function ExportHost({
  backend,
  study,
  hasDocument,
  onClose,
}: {
  backend: MaterialBackend;
  study: boolean;
  hasDocument: boolean;
  onClose: () => void;
}) {
  const shown = useShownRows(study);
  const pick = useBrowserQuery((q) => q.pick);
  const compare = useMaterialStore((s) => s.compare);
  const focus = useMaterialStore((s) => s.focus);
  const choices = useMemo(
    () => ({
      compare,
      focus,
      category: pick.kind === "category" ? pick.key.split("/") : null,
      shown: shown.map((r) => r.id),
      hasDocument,
    }),
    [compare, focus, pick, shown, hasDocument],
  );
  return (
    <ExportPanel
      backend={backend}
      choices={choices}
      decode={materialFiles().decode}
      save={materialFiles().save}
      onClose={onClose}
    />
  );
}
