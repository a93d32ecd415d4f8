// One note in the panel: a header that opens and closes it, its text, and
// when open its anchors, screenshot, replies, reply box and actions.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Markdown } from "../markdown/Markdown";
import { SelectionInputWidget } from "../forms/SelectionField";
import { topologyCodec } from "../selection";
import { useSelectionInput } from "../selection/useSelectionInput";
import type { TopoRef } from "../schema";
import { Button } from "../ui/Button";
import { Badge, NoteBanner, type Intent } from "../ui/Feedback";
import { TextArea } from "../ui/Display";
import { useConfirm } from "../ui/services";
import { cx } from "../ui/cx";
import {
  anchorKey,
  anchorLabel,
  anchorState,
  authorLabel,
  isResolved,
  movedRef,
  NOTE_TEXTS,
  noteTime,
  threadState,
  topoLabel,
  type AnchorState,
  type NameOf,
  type NoteThread,
} from "./noteRules";
import { deleteNote, loadScreenshot, reanchorNote, reopenNote, replyToNote, resolveNote } from "./noteOps";
import { NOTE_PICK_KINDS } from "./notePicks";
import { notesState, useNotesStore } from "./notesStore";

export const THREAD_TEXTS = {
  lostHint: "An anchor was lost",
  session: (id: string) => "Session " + id,
  anchors: (n: number) => "Anchors of note " + n,
  screenshot: (n: number) => "Screenshot of note " + n,
  showScreenshot: "Show screenshot",
  replies: (n: number) => "Replies to note " + n,
  replyBox: (n: number) => "Reply to note " + n,
  replyPlaceholder: "Reply (markdown)",
  candidates: (n: number) => "Candidates for note " + n,
  pickNew: "Pick new anchor…",
  newAnchor: "New anchor",
  edited: " (edited)",
} as const;

const STATE_INTENT: Record<AnchorState, Intent> = {
  ok: "success",
  moved: "warning",
  lost: "danger",
  pending: "neutral",
};

const percent = (score: number) => Math.round(score * 100) + " %";

/** Sends a note or a reply from its text field: Ctrl or Cmd + Enter. */
export const SUBMIT_CHORD = "Mod+Enter";

export const isSubmitKey = (event: KeyboardEvent) =>
  event.key === "Enter" && (event.ctrlKey || event.metaKey);

/** The pick that re-anchors: armed at once, its last pick replaces the anchor. */
function ReanchorPick({ thread, index }: { thread: NoteThread; index: number }) {
  const onChange = useCallback(
    (values: TopoRef[]) => {
      const ref = values[values.length - 1];
      if (ref) void reanchorNote(thread, index, { kind: "topo", ref });
    },
    [thread, index],
  );
  const input = useSelectionInput<TopoRef>({
    id: "notes:reanchor",
    kinds: NOTE_PICK_KINDS,
    values: [],
    codec: topologyCodec,
    multiple: false,
    autoActivate: true,
    onChange,
  });
  return (
    <div className="flex items-start gap-1">
      <div className="min-w-0 flex-1">
        <SelectionInputWidget input={input} label={THREAD_TEXTS.newAnchor} what="the new anchor" />
      </div>
      <Button intent="ghost" size="sm" onPress={() => notesState().set({ reanchor: null })}>
        Cancel
      </Button>
    </div>
  );
}

function AnchorEntry({
  thread,
  index,
  nameOf,
  busy,
}: {
  thread: NoteThread;
  index: number;
  nameOf: NameOf;
  busy: boolean;
}) {
  const anchor = thread.anchors[index];
  const status = thread.anchor_status[index] ?? {};
  const state = anchorState(status);
  const picking = useNotesStore((s) => s.reanchor?.threadId === thread.id && s.reanchor.index === index);
  const hoverRef = (ref: TopoRef | null) => notesState().set({ hoverRef: ref });
  return (
    <li
      className="flex flex-col gap-1.5 py-1"
      onPointerEnter={() => notesState().set({ hover: { threadId: thread.id, anchor: index } })}
      onPointerLeave={() => notesState().set({ hover: { threadId: thread.id } })}
    >
      <div className="flex min-w-0 items-center gap-1.5">
        <Badge intent={STATE_INTENT[state]}>{state}</Badge>
        <span className="zorvi-caption truncate text-fg-muted" title={anchorKey(anchor)}>
          {anchorLabel(anchor, nameOf)}
        </span>
      </div>
      {state === "moved" && status.name ? (
        <NoteBanner intent="warning">
          <span className="flex-1">{NOTE_TEXTS.movedTo(status.name, status.score)}</span>
          {anchor.kind === "topo" ? (
            <Button
              intent="outline"
              size="xs"
              isDisabled={busy}
              onHoverStart={() => hoverRef(movedRef(anchor.ref, status.name!))}
              onHoverEnd={() => hoverRef(null)}
              onPress={() =>
                void reanchorNote(thread, index, { kind: "topo", ref: movedRef(anchor.ref, status.name!) })
              }
            >
              Accept
            </Button>
          ) : null}
        </NoteBanner>
      ) : null}
      {state === "lost" ? (
        <>
          <NoteBanner intent="danger">{NOTE_TEXTS.anchorLost(status.message)}</NoteBanner>
          {(status.candidates ?? []).length > 0 ? (
            <ul aria-label={THREAD_TEXTS.candidates(thread.number)} className="flex flex-col gap-1">
              {(status.candidates ?? []).map((candidate, i) => (
                <li key={i} className="flex items-center gap-2">
                  <Button
                    intent="outline"
                    size="xs"
                    className="min-w-0 flex-1 justify-start truncate"
                    isDisabled={busy}
                    onHoverStart={() => hoverRef(candidate.ref)}
                    onHoverEnd={() => hoverRef(null)}
                    onPress={() => void reanchorNote(thread, index, { kind: "topo", ref: candidate.ref })}
                  >
                    {NOTE_TEXTS.reanchorTo(topoLabel(candidate.ref, nameOf))}
                  </Button>
                  <span className="zorvi-caption text-fg-subtle tabular-nums">
                    {percent(candidate.score)}
                  </span>
                </li>
              ))}
            </ul>
          ) : null}
        </>
      ) : null}
      {state === "lost" || state === "moved" ? (
        picking ? (
          <ReanchorPick thread={thread} index={index} />
        ) : (
          <Button
            intent="ghost"
            size="xs"
            className="self-start"
            isDisabled={busy}
            onPress={() => notesState().set({ reanchor: { threadId: thread.id, index } })}
          >
            {THREAD_TEXTS.pickNew}
          </Button>
        )
      ) : null}
    </li>
  );
}

function Screenshot({ thread }: { thread: NoteThread }) {
  const digest = thread.screenshot?.sha256;
  const url = useNotesStore((s) => (digest ? s.shots[digest] : undefined));
  if (!digest) return null;
  if (url)
    return (
      <img
        src={url}
        alt={THREAD_TEXTS.screenshot(thread.number)}
        className="max-h-48 w-full rounded-control border border-hairline object-contain"
      />
    );
  return (
    <Button intent="outline" size="xs" className="self-start" onPress={() => void loadScreenshot(thread)}>
      {THREAD_TEXTS.showScreenshot}
    </Button>
  );
}

function ThreadDetails({ thread, nameOf }: { thread: NoteThread; nameOf: NameOf }) {
  const [reply, setReply] = useState("");
  const busy = useNotesStore((s) => s.busy[thread.id] === true);
  const confirm = useConfirm();
  const n = thread.number;
  const send = async () => {
    if (reply.trim() !== "" && (await replyToNote(thread, reply))) setReply("");
  };
  const resolve = async () => {
    if (await resolveNote(thread, reply)) setReply("");
  };
  const remove = async () => {
    const sure = await confirm({
      title: NOTE_TEXTS.deleteQuestion(n),
      message: NOTE_TEXTS.deleteDetail,
      confirmLabel: "Delete",
      intent: "danger",
    });
    if (sure) await deleteNote(thread);
  };
  return (
    <div className="flex flex-col gap-2">
      {thread.anchors.length > 0 ? (
        <ul aria-label={THREAD_TEXTS.anchors(n)} className="flex flex-col divide-y divide-hairline">
          {thread.anchors.map((_, i) => (
            <AnchorEntry key={i} thread={thread} index={i} nameOf={nameOf} busy={busy} />
          ))}
        </ul>
      ) : null}
      <Screenshot thread={thread} />
      {thread.replies.length > 0 ? (
        <ul
          aria-label={THREAD_TEXTS.replies(n)}
          className="flex flex-col gap-2 border-l-2 border-hairline pl-2.5"
        >
          {thread.replies.map((r) => (
            <li key={r.id} className="flex flex-col gap-0.5">
              <span className="zorvi-caption text-fg-subtle">
                {authorLabel(r.author) +
                  " · " +
                  noteTime(r.created_at) +
                  (r.edited_at ? THREAD_TEXTS.edited : "")}
              </span>
              <Markdown text={r.text} />
            </li>
          ))}
        </ul>
      ) : null}
      <TextArea
        aria-label={THREAD_TEXTS.replyBox(n)}
        placeholder={THREAD_TEXTS.replyPlaceholder}
        size="xs"
        value={reply}
        onChange={setReply}
        onKeyDown={(event) => {
          if (!isSubmitKey(event)) return;
          event.preventDefault();
          void send();
        }}
      />
      <div className="flex items-center gap-1.5">
        <Button intent="ghost" size="xs" isDisabled={busy} onPress={() => void remove()}>
          Delete
        </Button>
        <div className="flex-1" />
        {isResolved(thread) ? (
          <Button intent="outline" size="xs" isDisabled={busy} onPress={() => void reopenNote(thread)}>
            Reopen
          </Button>
        ) : (
          <Button intent="outline" size="xs" isDisabled={busy} onPress={() => void resolve()}>
            Resolve
          </Button>
        )}
        <Button size="xs" isDisabled={busy || reply.trim() === ""} onPress={() => void send()}>
          Reply
        </Button>
      </div>
    </div>
  );
}

export function NoteThreadView({ thread, nameOf }: { thread: NoteThread; nameOf: NameOf }) {
  const open = useNotesStore((s) => s.activeId === thread.id);
  const ref = useRef<HTMLElement>(null);
  const state = threadState(thread);
  const resolved = isResolved(thread);
  useEffect(() => {
    if (open) ref.current?.scrollIntoView({ block: "nearest" });
  }, [open]);
  const numberIntent: Intent = state === "lost" ? "danger" : state === "moved" ? "warning" : "neutral";
  return (
    <article
      ref={ref}
      aria-label={NOTE_TEXTS.article(thread.number)}
      data-thread={thread.id}
      className={cx("flex flex-col gap-1.5 px-3 py-2.5", open && "bg-raised")}
      onPointerEnter={() => notesState().set({ hover: { threadId: thread.id } })}
      onPointerLeave={() => notesState().set({ hover: null, hoverRef: null })}
    >
      <button
        type="button"
        aria-expanded={open}
        className="flex min-w-0 flex-wrap items-center gap-1.5 text-left outline-none focus-visible:outline-2 focus-visible:outline-focus"
        onClick={() => notesState().toggleThread(thread.id)}
      >
        <Badge intent={numberIntent}>{"#" + thread.number}</Badge>
        <span className="zorvi-label truncate text-fg">{authorLabel(thread.author)}</span>
        <span className="zorvi-caption text-fg-subtle">{noteTime(thread.created_at)}</span>
        {resolved ? <Badge>resolved</Badge> : null}
        {state === "lost" ? (
          <span title={THREAD_TEXTS.lostHint}>
            <Badge intent="danger">lost</Badge>
          </span>
        ) : null}
        {state === "moved" ? <Badge intent="warning">moved</Badge> : null}
        {thread.session_id ? (
          <span title={THREAD_TEXTS.session(thread.session_id)}>
            <Badge intent="ai">session</Badge>
          </span>
        ) : null}
      </button>
      <Markdown text={thread.text} />
      {open ? (
        <ThreadDetails thread={thread} nameOf={nameOf} />
      ) : (
        <span className="zorvi-caption text-fg-subtle">{NOTE_TEXTS.replies(thread.replies.length)}</span>
      )}
    </article>
  );
}
