// The page's Markdown: notes, replies, and the assistant's messages and
// summaries. CommonMark with GitHub's tables, strikethrough, task lists and
// autolinks; no raw HTML (it shows as text), no images (their alternative text
// shows), and only study links, web pages and mail addresses as link targets.
// Web links open outside the page's window.
import { useState, type ReactNode } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { Check, Copy, Square, SquareCheck } from "lucide-react";
import { isDesktop } from "../desktop/bridge";
import { openExternal } from "../desktop/externalLinks";
import { LINK_TEXTS, resolveStudyLink } from "../fea/links";
import { openStudyLink } from "../registry/simulationLinks";
import { useMainStore } from "../store/mainStore";
import { IconButton } from "../ui/Button";
import { cx } from "../ui/cx";
import {
  allowedUrl,
  isMailLink,
  isStudyLink,
  plainTables,
  streamingView,
  textLinksAndBreaks,
  type TreeNode,
} from "./markdownRules";

export const CODE_TEXTS = { copy: "Copy code", copied: "Copied" } as const;
export const TASK_TEXTS = { done: "Done", notDone: "Not done" } as const;

const remarkStudyLinks = () => (tree: unknown) => textLinksAndBreaks(tree as TreeNode);
const rehypePlainTables = () => (tree: unknown) => plainTables(tree as TreeNode);

const NO_STUDIES: readonly Record<string, unknown>[] = [];

/** A study link: it explains itself, and opens the study setting when the document has it. */
export function StudyLink({ href, children }: { href: string; children: ReactNode }) {
  const studies = useMainStore(
    (s) => (s.document?.fea_studies as Record<string, unknown>[] | undefined) ?? NO_STUDIES,
  );
  const { error } = resolveStudyLink(href, studies);
  const open = () => {
    if (!error) openStudyLink(href);
  };
  return (
    <span
      role="link"
      tabIndex={error ? -1 : 0}
      aria-disabled={error ? true : undefined}
      title={error ?? LINK_TEXTS.open}
      data-study-link={href}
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

function MarkdownLink({ href, children }: { href?: string; children?: ReactNode }) {
  if (!href) return <>{children}</>;
  if (isStudyLink(href)) return <StudyLink href={href}>{children}</StudyLink>;
  // The shell opens web pages only; a mail address stays text there.
  if (isMailLink(href) && isDesktop()) return <>{children}</>;
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      className="text-signal underline underline-offset-2"
      onClick={(event) => {
        // The page's link guard may have opened it already.
        if (!event.defaultPrevented) openExternal(href);
        event.preventDefault();
      }}
    >
      {children}
    </a>
  );
}

function textOf(node: TreeNode | undefined): string {
  if (!node) return "";
  if (node.type === "text") return node.value ?? "";
  return (node.children ?? []).map(textOf).join("");
}

function CodeBox({ node }: { node?: TreeNode }) {
  const code = node?.children?.find((c) => c.tagName === "code");
  const classes = code?.properties?.className;
  const language =
    (Array.isArray(classes) ? classes : [])
      .map(String)
      .find((c) => c.startsWith("language-"))
      ?.slice("language-".length) ?? "";
  const text = textOf(code).replace(/\n$/, "");
  const [copied, setCopied] = useState(false);
  return (
    <div
      className="my-2 overflow-hidden rounded-control border border-hairline bg-raised"
      data-language={language}
    >
      <div className="flex h-7 items-center gap-2 border-b border-hairline pr-1 pl-2">
        <span className="zorvi-caption flex-1 font-mono text-fg-subtle">{language}</span>
        <IconButton
          icon={copied ? <Check size={13} /> : <Copy size={13} />}
          label={copied ? CODE_TEXTS.copied : CODE_TEXTS.copy}
          size="sq-xs"
          onPress={() => {
            void navigator.clipboard?.writeText(text).then(() => setCopied(true));
          }}
        />
      </div>
      <pre className="zorvi-scrollbar overflow-auto px-3 py-2 font-mono text-[12.5px] leading-snug">
        <code>{text}</code>
      </pre>
    </div>
  );
}

function TaskBox({ checked }: { checked?: boolean }) {
  const label = checked ? TASK_TEXTS.done : TASK_TEXTS.notDone;
  return (
    <span
      role="img"
      aria-label={label}
      title={label}
      className="mr-1.5 inline-flex align-[-2px] text-fg-muted"
    >
      {checked ? <SquareCheck size={14} aria-hidden /> : <Square size={14} aria-hidden />}
    </span>
  );
}

const classOf = (node: unknown): string[] => {
  const className = (node as TreeNode | undefined)?.properties?.className;
  return Array.isArray(className) ? className.map(String) : [];
};

const heading = ({ children }: { children?: ReactNode }) => (
  <p className="my-1.5 font-medium text-fg">{children}</p>
);

const COMPONENTS: Components = {
  p: ({ children }) => <p className="my-1.5">{children}</p>,
  h1: heading,
  h2: heading,
  h3: heading,
  h4: heading,
  h5: heading,
  h6: heading,
  a: ({ href, children }) => <MarkdownLink href={href}>{children}</MarkdownLink>,
  img: ({ alt }) => <>{alt ?? ""}</>,
  code: ({ children }) => (
    <code className="rounded-mark bg-raised px-1 py-px font-mono text-[12.5px]">{children}</code>
  ),
  pre: ({ node }) => <CodeBox node={node as TreeNode | undefined} />,
  ul: ({ node, children }) => (
    <ul
      className={cx(
        "my-1.5 pl-5 [&_ul]:list-[circle]",
        classOf(node).includes("contains-task-list") ? "list-none pl-1" : "list-disc",
      )}
    >
      {children}
    </ul>
  ),
  ol: ({ start, children }) => (
    <ol start={start} className="my-1.5 list-decimal pl-5">
      {children}
    </ol>
  ),
  li: ({ children }) => <li className="my-0.5">{children}</li>,
  input: ({ type, checked }) => (type === "checkbox" ? <TaskBox checked={checked} /> : null),
  blockquote: ({ children }) => (
    <blockquote className="my-2 border-l-2 border-rule pl-3 text-fg-muted">{children}</blockquote>
  ),
  hr: () => <hr className="my-3 border-hairline" />,
  table: ({ children }) => (
    <div className="zorvi-scrollbar my-2 overflow-x-auto">
      <table aria-label="Table" className="w-full border-collapse text-left">
        {children}
      </table>
    </div>
  ),
  th: ({ children, style }) => (
    <th style={style} className="border-b border-rule px-2 py-1 font-medium text-fg-muted">
      {children}
    </th>
  ),
  td: ({ children, style }) => (
    <td style={style} className="border-b border-hairline px-2 py-1 align-top">
      {children}
    </td>
  ),
};

const REMARK = [remarkGfm, remarkStudyLinks];
const REHYPE = [rehypePlainTables];

export function Markdown({
  text,
  streaming = false,
  className,
}: {
  text: string;
  /** The text is still arriving: an unfinished table or code fence is held back. */
  streaming?: boolean;
  className?: string;
}) {
  return (
    <div
      className={cx(
        "zorvi-body-s min-w-0 break-words text-fg [&>:first-child]:mt-0 [&>:last-child]:mb-0",
        className,
      )}
    >
      <ReactMarkdown
        remarkPlugins={REMARK}
        rehypePlugins={REHYPE}
        urlTransform={allowedUrl}
        components={COMPONENTS}
      >
        {streaming ? streamingView(text) : text}
      </ReactMarkdown>
    </div>
  );
}
