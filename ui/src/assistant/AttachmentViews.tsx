// Files attached to a message or a new session: the list, the attach button, the area
// files are dropped on, and the attachments held per session in the store.
import { useRef, useState, type ReactNode } from "react";
import { fileSizeText } from "../files/fileBrowser";
import { Button } from "../ui/Button";
import { assistantState, useAssistantStore } from "./assistantStore";
import { readAttachments } from "./attachments";
import type { Attachment } from "./panelRules";
import { sessions } from "./sessions";

const NONE: Attachment[] = [];

export function useAttachments(key: string) {
  const list = useAssistantStore((s) => (s.pending[key] as Attachment[] | undefined) ?? NONE);
  const add = async (files: File[]) => {
    if (files.length === 0) return;
    const held = (assistantState().pending[key] ?? []) as Attachment[];
    const { added, refusal } = await readAttachments(files, held);
    if (added.length)
      assistantState().set((s) => ({
        pending: { ...s.pending, [key]: [...((s.pending[key] ?? []) as Attachment[]), ...added] },
      }));
    if (refusal) sessions.toast("error", refusal);
  };
  const remove = (i: number) =>
    assistantState().set((s) => ({
      pending: { ...s.pending, [key]: ((s.pending[key] ?? []) as Attachment[]).filter((_, j) => j !== i) },
    }));
  const clear = () =>
    assistantState().set((s) => {
      const { [key]: _gone, ...rest } = s.pending;
      return { pending: rest };
    });
  return { list, add, remove, clear };
}

export function AttachmentList({ list, remove }: { list: Attachment[]; remove(i: number): void }) {
  if (list.length === 0) return null;
  return (
    <ul aria-label="Attachments" className="flex flex-wrap gap-1">
      {list.map((a, i) => (
        <li key={i} className="zorvi-caption flex items-center gap-1 rounded-control bg-raised px-1.5 py-0.5">
          <span>{a.name}</span>
          <span className="text-fg-subtle">{fileSizeText(a.size)}</span>
          {a.note ? <span className="text-fg-subtle">{a.note}</span> : null}
          <button type="button" aria-label={"Remove " + a.name} onClick={() => remove(i)}>
            ×
          </button>
        </li>
      ))}
    </ul>
  );
}

export function AttachButton({ add }: { add(files: File[]): void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <Button size="xs" intent="ghost" onPress={() => input.current?.click()}>
        Attach files
      </Button>
      <input
        ref={input}
        type="file"
        multiple
        hidden
        aria-hidden
        onChange={(e) => {
          add([...(e.target.files ?? [])]);
          e.target.value = "";
        }}
      />
    </>
  );
}

/** Files dropped on an area attach; an overlay says so while they are dragged over it. */
export function DropArea({
  add,
  enabled,
  label,
  className,
  children,
}: {
  add(files: File[]): void;
  enabled: boolean;
  label: string;
  className?: string;
  children: ReactNode;
}) {
  const [over, setOver] = useState(false);
  return (
    <section
      aria-label={label}
      className={"relative " + (className ?? "")}
      onDragOver={(e) => {
        if (!enabled || !e.dataTransfer.types.includes("Files")) return;
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        setOver(false);
        if (!enabled) return;
        e.preventDefault();
        add([...e.dataTransfer.files]);
      }}
    >
      {children}
      {over ? (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center bg-surface/80 text-fg">
          Drop files to attach
        </div>
      ) : null}
    </section>
  );
}

export const pastedFiles = (e: React.ClipboardEvent) => [...e.clipboardData.files];
