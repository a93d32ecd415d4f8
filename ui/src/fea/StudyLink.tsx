// A study link as notes and the assistant's messages show it: its label, which
// opens the study setting when the open document has it, or stays disabled and
// says why. The Markdown renderer draws every study link with it.
import type { ReactNode } from "react";
import { openStudyLink } from "../registry/simulationLinks";
import { useMainStore } from "../store";
import { cx } from "../ui/cx";
import { LINK_TEXTS, resolveStudyLink } from "./links";
import { storedStudies } from "./study";

export const STUDY_LINK_TEST_ID = "fea-chat-link";

export function StudyLink({ href, children }: { href: string; children?: ReactNode }) {
  const document = useMainStore((s) => s.document);
  const { error } = resolveStudyLink(href, storedStudies(document));
  const open = () => {
    if (!error) openStudyLink(href);
  };
  return (
    <span
      role="link"
      tabIndex={error ? -1 : 0}
      aria-disabled={error ? true : undefined}
      title={error ?? LINK_TEXTS.open}
      data-testid={STUDY_LINK_TEST_ID}
      data-href={href}
      className={cx(
        "underline decoration-dotted underline-offset-2",
        error ? "cursor-not-allowed text-fg-subtle no-underline" : "cursor-pointer text-signal",
      )}
      onClick={open}
      onKeyDown={(event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        open();
      }}
    >
      {children}
    </span>
  );
}
