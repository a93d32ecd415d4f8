// The document name in the header: a ghost button that turns into a text
// field while renaming. Enter or leaving the field commits, Escape cancels.
import { useRef } from "react";
import { Input, TextField as AriaTextField } from "react-aria-components";
import { currentSession } from "../session";
import { useMainStore, mainState } from "../store";
import { Button } from "../ui/Button";
import { cx } from "../ui/cx";
import { Tip } from "../ui/Tooltip";

export function DocumentName({ hidden }: { hidden: boolean }) {
  const name = useMainStore((s) => s.document?.name ?? null);
  const renaming = useMainStore((s) => s.renamingDoc);
  const docId = useMainStore((s) => s.docId);
  const done = useRef(false);

  if (renaming) {
    const finish = (text: string | null) => {
      if (done.current) return;
      done.current = true;
      mainState().stopRenamingDoc();
      const next = text?.trim() ?? "";
      if (text !== null && next !== "" && next !== name) void currentSession()?.rename(next);
    };
    return (
      <AriaTextField
        aria-label="Document name"
        defaultValue={name ?? ""}
        autoFocus
        className="w-56 min-w-0"
        onKeyDown={(event) => {
          if (event.key === "Enter") finish((event.target as HTMLInputElement).value);
          else if (event.key === "Escape") finish(null);
          else event.continuePropagation();
        }}
        onFocus={(event) => {
          done.current = false;
          (event.target as HTMLInputElement).select();
        }}
        onBlur={(event) => finish((event.target as HTMLInputElement).value)}
      >
        <Input className="zorvi-field h-7 w-full" spellCheck={false} />
      </AriaTextField>
    );
  }
  if (hidden || docId === null) return null;
  return (
    <Tip tip="Rename the document">
      <Button
        intent="ghost"
        size="sm"
        className={cx("max-w-64 min-w-0 justify-start font-medium text-fg")}
        onPress={() => mainState().startRenamingDoc()}
      >
        <span className="truncate">{name ?? "Untitled"}</span>
      </Button>
    </Tip>
  );
}
