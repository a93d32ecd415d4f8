// The server file chooser and the pin dialog, answering the page's file request
// (`useFileRequestStore`): in a browser the chooser lists the backend's folders
// through `doc.browse`; after the shell's native dialog the pin dialog asks for
// a revision. Only the newest listing counts; a failed one keeps what is shown.
// A folder's entries are drawn only where the list is scrolled to.

import { rpc } from "../backend";
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { ArrowUp, File, Folder, X } from "lucide-react";
import { sessionCall } from "../session";
import { Button, IconButton } from "../ui/Button";
import { ErrorAlert } from "../ui/Feedback";
import { FIELD, Labelled } from "../ui/plainFields";
import { cx } from "../ui/cx";
import { useRowWindow } from "../ui/rowWindow";
import {
  breadcrumbs,
  CHOOSER_TEXTS,
  fileSizeText,
  filterExtensions,
  filtersText,
  listingError,
  modifiedText,
  pinChoice,
  readListing,
  stepIndex,
  useFileRequestStore,
  type Listing,
  type PendingFileRequest,
} from "./fileBrowser";

/** The height of an entry row: a folder may list tens of thousands, drawn only where in view. */
export const ENTRY_ROW_HEIGHT = 28;

/** Lists a folder on the backend's machine; none is the start folder. */
export type Browse = (path: string | null, extensions: string[]) => Promise<unknown>;

const sessionBrowse: Browse = (path, extensions) =>
  sessionCall(rpc.doc.browse, { ...(path !== null ? { path } : {}), extensions });

/** The open file request's dialog: the chooser in a browser, the pin dialog after a native pick. */
export function FileRequestHost({ browse = sessionBrowse }: { browse?: Browse }) {
  const request = useFileRequestStore((s) => s.request);
  if (!request) return null;
  return request.picked ? (
    <PinDialog key={request.id} request={request} />
  ) : (
    <FileChooser key={request.id} request={request} browse={browse} />
  );
}

const answer = (request: PendingFileRequest, choice: Parameters<PendingFileRequest["resolve"]>[0]) =>
  useFileRequestStore.getState().answer(request.id, choice);

const isTyping = (event: KeyboardEvent) => event.target instanceof HTMLInputElement;

function Overlay({
  label,
  testId,
  onKeyDown,
  children,
}: {
  label: string;
  testId: string;
  onKeyDown(event: KeyboardEvent): void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/30">
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        data-testid={testId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        className="flex max-h-[80vh] w-[640px] max-w-[95vw] flex-col gap-2 rounded-panel border border-hairline bg-surface p-3 shadow-lg outline-none"
      >
        {children}
      </div>
    </div>
  );
}

function RevisionField({ value, onChange }: { value: string; onChange(text: string): void }) {
  const invalid = pinChoice("/", value) === null;
  return (
    <Labelled label={CHOOSER_TEXTS.pin}>
      <input
        aria-label={CHOOSER_TEXTS.pin}
        aria-invalid={invalid}
        inputMode="numeric"
        className={cx(FIELD, "w-32", invalid && "border-danger")}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Labelled>
  );
}

export function FileChooser({ request, browse }: { request: PendingFileRequest; browse: Browse }) {
  const [listing, setListing] = useState<Listing | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState(-1);
  const [revision, setRevision] = useState("");
  const sequence = useRef(0);
  const extensions = useRef(filterExtensions(request.filters)).current;

  const list = useCallback(
    (path: string | null) => {
      const mine = ++sequence.current;
      browse(path, extensions).then(
        (raw) => {
          if (mine !== sequence.current) return;
          const next = readListing(raw, extensions);
          setListing(next);
          setSelected(next.entries.length > 0 ? 0 : -1);
          setError(null);
        },
        (failure: unknown) => {
          if (mine === sequence.current) setError(listingError(failure));
        },
      );
    },
    [browse, extensions],
  );
  useEffect(() => list(null), [list]);

  const entries = listing?.entries ?? [];
  const {
    ref: rowsRef,
    onScroll,
    reveal,
    start,
    end,
    before,
    after,
  } = useRowWindow<HTMLUListElement>(entries.length, ENTRY_ROW_HEIGHT);
  // A new listing starts at its top; a selection moved by the keys stays in view.
  useEffect(() => {
    if (rowsRef.current) rowsRef.current.scrollTop = 0;
  }, [listing, rowsRef]);
  useEffect(() => reveal(selected), [selected, reveal]);
  const current = selected >= 0 ? entries[selected] : undefined;
  const pinned = current?.kind === "file" ? pinChoice(current.path, request.revision ? revision : "") : null;
  const cancel = () => answer(request, null);
  const activate = (index = selected) => {
    const entry = entries[index];
    if (!entry) return;
    if (entry.kind === "dir") return list(entry.path);
    const choice = pinChoice(entry.path, request.revision ? revision : "");
    if (choice) answer(request, choice);
  };
  const up = () => {
    if (listing?.parent) list(listing.parent);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    let handled = true;
    if (event.key === "Escape") cancel();
    else if (event.key === "Enter") activate();
    else if (isTyping(event)) handled = false;
    else if (event.key === "ArrowDown") setSelected(stepIndex(entries.length, selected, 1));
    else if (event.key === "ArrowUp") setSelected(stepIndex(entries.length, selected, -1));
    else if (event.key === "Backspace") up();
    else handled = false;
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
  const crumbs = listing ? breadcrumbs(listing.path, listing.roots, listing.root) : [];

  return (
    <Overlay label={request.title} testId="file-chooser" onKeyDown={onKeyDown}>
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <h2 className="zorvi-title text-fg">{request.title}</h2>
          <div className="zorvi-caption text-fg-subtle">{filtersText(request.filters)}</div>
        </div>
        <IconButton
          icon={<X size={16} aria-hidden />}
          label={CHOOSER_TEXTS.close}
          tip={CHOOSER_TEXTS.closeTip}
          onPress={cancel}
        />
      </div>
      <div className="flex min-h-0 flex-1 gap-2">
        <ul aria-label={CHOOSER_TEXTS.locations} className="w-40 shrink-0 overflow-auto">
          {(listing?.roots ?? []).map((root) => (
            <li key={root.path}>
              <button
                type="button"
                title={root.path}
                className={cx(
                  "zorvi-body-s w-full truncate rounded-control px-2 py-1 text-left hover:bg-hover",
                  listing?.root?.path === root.path && "bg-selected",
                )}
                onClick={() => list(root.path)}
              >
                {root.label ?? root.path}
              </button>
            </li>
          ))}
        </ul>
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <nav aria-label={CHOOSER_TEXTS.path} className="zorvi-body-s flex flex-wrap items-center gap-1">
            <button
              type="button"
              aria-label={CHOOSER_TEXTS.up}
              title={CHOOSER_TEXTS.upTip}
              disabled={!listing?.parent}
              className="rounded-control p-1 hover:bg-hover disabled:opacity-40"
              onClick={up}
            >
              <ArrowUp size={14} aria-hidden />
            </button>
            {crumbs.map((crumb, i) => (
              <span key={crumb.path} className="flex items-center gap-1">
                {i > 0 ? <span className="text-fg-subtle">/</span> : null}
                <button type="button" className="hover:underline" onClick={() => list(crumb.path)}>
                  {crumb.label}
                </button>
              </span>
            ))}
          </nav>
          {error ? <ErrorAlert>{error}</ErrorAlert> : null}
          <ul
            ref={rowsRef}
            role="listbox"
            aria-label={CHOOSER_TEXTS.files}
            className="min-h-48 flex-1 overflow-auto rounded-control border border-hairline"
            onScroll={onScroll}
          >
            {before > 0 ? <li role="presentation" style={{ height: before }} /> : null}
            {entries.slice(start, end).map((entry, k) => {
              const i = start + k;
              return (
                <li
                  key={entry.path}
                  role="option"
                  aria-selected={i === selected}
                  aria-posinset={i + 1}
                  aria-setsize={entries.length}
                  style={{ height: ENTRY_ROW_HEIGHT }}
                  className={cx(
                    "zorvi-body-s flex cursor-default items-center gap-2 px-2",
                    i === selected ? "bg-selected" : "hover:bg-hover",
                  )}
                  onClick={() => setSelected(i)}
                  onDoubleClick={() => activate(i)}
                >
                  {entry.kind === "dir" ? <Folder size={14} aria-hidden /> : <File size={14} aria-hidden />}
                  <span className="min-w-0 flex-1 truncate">{entry.name}</span>
                  <span className="w-16 text-right tabular-nums text-fg-subtle">
                    {entry.kind === "file" ? fileSizeText(entry.size) : ""}
                  </span>
                  <span className="w-40 text-right text-fg-subtle">{modifiedText(entry.mtime)}</span>
                </li>
              );
            })}
            {after > 0 ? <li role="presentation" style={{ height: after }} /> : null}
          </ul>
          {listing && entries.length === 0 ? (
            <p className="zorvi-body-s text-fg-muted">{CHOOSER_TEXTS.empty}</p>
          ) : null}
          {listing?.truncated ? (
            <p className="zorvi-caption text-fg-subtle">{CHOOSER_TEXTS.truncated(entries.length)}</p>
          ) : null}
        </div>
      </div>
      <div className="flex items-end justify-between gap-2">
        {request.revision ? <RevisionField value={revision} onChange={setRevision} /> : <span />}
        <div className="flex gap-2">
          <Button size="sm" intent="ghost" onPress={cancel}>
            {CHOOSER_TEXTS.cancel}
          </Button>
          {current?.kind === "dir" ? (
            <Button size="sm" intent="primary" onPress={() => activate()}>
              {CHOOSER_TEXTS.openFolder}
            </Button>
          ) : (
            <Button size="sm" intent="primary" isDisabled={pinned === null} onPress={() => activate()}>
              {CHOOSER_TEXTS.choose}
            </Button>
          )}
        </div>
      </div>
    </Overlay>
  );
}

/** After a native pick: the path, and the revision to pin it to. */
function PinDialog({ request }: { request: PendingFileRequest }) {
  const [revision, setRevision] = useState("");
  const path = request.picked ?? "";
  const choice = pinChoice(path, revision);
  const insert = () => {
    if (choice) answer(request, choice);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") answer(request, null);
    else if (event.key === "Enter") insert();
    else return;
    event.preventDefault();
    event.stopPropagation();
  };
  return (
    <Overlay label={request.title} testId="file-pin" onKeyDown={onKeyDown}>
      <h2 className="zorvi-title text-fg">{request.title}</h2>
      <p className="zorvi-body-s break-all text-fg-muted">{path}</p>
      <RevisionField value={revision} onChange={setRevision} />
      <div className="flex justify-end gap-2">
        <Button size="sm" intent="ghost" onPress={() => answer(request, null)}>
          {CHOOSER_TEXTS.cancel}
        </Button>
        <Button size="sm" intent="primary" isDisabled={choice === null} onPress={insert}>
          {CHOOSER_TEXTS.insert}
        </Button>
      </div>
    </Overlay>
  );
}
