// Pieces every row of the browser tree uses: folders with their remembered
// open state, eye buttons, the inline rename field, and the row keys.
import { useRef, useState, type CSSProperties, type KeyboardEvent, type ReactNode } from "react";
import { ChevronDown, ChevronRight, Eye, EyeOff } from "lucide-react";
import { useMainStore } from "../store";
import { docBrowserState, isOpen, useBrowserStore, withOpen } from "./browserStore";

export function useFolder(key: string, openAtStart: boolean): [boolean, () => void] {
  const docId = useMainStore((s) => s.docId);
  const state = useBrowserStore((s) => docBrowserState(s.docs, docId));
  const open = isOpen(state, key, openAtStart);
  const toggle = () => {
    if (docId !== null) useBrowserStore.getState().update(docId, (s) => withOpen(s, key, !open));
  };
  return [open, toggle];
}

export function Folder({
  folderKey,
  label,
  count,
  openAtStart,
  children,
}: {
  folderKey: string;
  label: string;
  count?: number;
  openAtStart: boolean;
  children: ReactNode;
}) {
  const [open, toggle] = useFolder(folderKey, openAtStart);
  return (
    <li>
      <button
        type="button"
        aria-expanded={open}
        onClick={toggle}
        className="zorvi-body-s flex w-full items-center gap-1 rounded-mark px-1 py-0.5 text-left text-fg-muted hover:bg-press"
      >
        {open ? <ChevronDown size={12} aria-hidden /> : <ChevronRight size={12} aria-hidden />}
        <span className="flex-1 truncate">{label}</span>
        {count !== undefined ? <span className="zorvi-caption text-fg-subtle">{count}</span> : null}
      </button>
      {open ? <ul className="pl-3">{children}</ul> : null}
    </li>
  );
}

export function EyeButton({ name, shown, onPress }: { name: string; shown: boolean; onPress: () => void }) {
  return (
    <button
      type="button"
      data-eye
      aria-label={(shown ? "Hide " : "Show ") + name}
      onClick={(event) => {
        event.stopPropagation();
        onPress();
      }}
      className="rounded-mark p-0.5 text-fg-subtle hover:text-fg"
    >
      {shown ? <Eye size={12} aria-hidden /> : <EyeOff size={12} aria-hidden />}
    </button>
  );
}

/** An inline name field: Enter or leaving commits, Escape cancels. A floating one brings its own look and place. */
export function RenameField({
  label,
  initial,
  onDone,
  className = "zorvi-body-s min-w-0 flex-1 rounded-mark border border-control bg-surface px-1",
  style,
}: {
  label: string;
  initial: string;
  onDone: (name: string | null) => void;
  className?: string;
  style?: CSSProperties;
}) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  return (
    <input
      aria-label={label}
      autoFocus
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(text);
        else if (event.key === "Escape") finish(null);
        else return;
        event.preventDefault();
        event.stopPropagation();
      }}
      onBlur={() => finish(text)}
      className={className}
      style={style}
    />
  );
}

/** F2 renames; the ContextMenu key or Shift+F10 opens the row's menu under it. */
export function rowKeys(onRename: () => void, onMenu: (x: number, y: number) => void) {
  return (event: KeyboardEvent<HTMLElement>) => {
    if (event.key === "F2") onRename();
    else if (event.key === "ContextMenu" || (event.shiftKey && event.key === "F10")) {
      const box = event.currentTarget.getBoundingClientRect();
      onMenu(box.left, box.bottom);
    } else return;
    event.preventDefault();
  };
}
