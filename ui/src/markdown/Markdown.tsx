// The page's Markdown: notes, replies, and the assistant's messages and
// summaries. CommonMark with GitHub's tables, strikethrough, task lists and
// autolinks; no raw HTML (it shows as text), no images (their alternative text
// shows), and only study links, web pages and mail addresses as link targets.
// Web links open outside the page's window.
//
// Hostile text cannot take the page down: the parser reads any text in time
// linear in its length and nests its tree only so deep, a very long text shows
// a part at a time, the text is drawn without the font features that make long
// runs slow to lay out, and a text that still fails to draw shows as it is.
import { createElement, memo, useMemo, useState, type ReactNode } from "react";
import { Check, Copy, Square, SquareCheck } from "lucide-react";
import { isDesktop } from "../desktop/bridge";
import { openExternal } from "../desktop/externalLinks";
import { studyLinkView } from "../registry/ports";
import { Button, IconButton } from "../ui/Button";
import { cx } from "../ui/cx";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { parseBlocks } from "./markdownBlocks";
import { isMailLink, isStudyLink, streamingView } from "./markdownRules";
import { IncrementalMarkdown } from "./markdownStream";
import { plainText, type MdNode } from "./markdownTree";

export const CODE_TEXTS = { copy: "Copy code", copied: "Copied" } as const;
export const TASK_TEXTS = { done: "Done", notDone: "Not done" } as const;
export const LONG_TEXTS = {
  shown: (shown: number, total: number) =>
    `Long text: the first ${shown.toLocaleString("en-US")} of ${total.toLocaleString("en-US")} characters are shown.`,
  more: "Show more",
} as const;

/**
 * Characters and lines drawn at once, whichever ends first; "Show more" adds as many again.
 * Lines are bounded too: each costs layout, and a text of short lines holds tens of thousands.
 */
export const SHOWN_AT_ONCE = 50_000;
export const SHOWN_LINES = 2_000;

/** The longest run without a blank that is drawn kerned (see zorvi-unkerned). */
export const KERNED_RUN = 500;

/** Whether text holds a run of more than limit characters without a blank. */
export function hasLongRun(text: string, limit: number): boolean {
  let run = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === 32 || code === 9 || code === 10 || code === 13) run = 0;
    else if (++run > limit) return true;
  }
  return false;
}

/**
 * The part of a long text drawn now, the first parts of SHOWN_AT_ONCE characters and SHOWN_LINES
 * lines: ended at a line break when one is near.
 */
export function shownPart(text: string, parts: number): string {
  const lines = parts * SHOWN_LINES;
  let limit = Math.min(text.length, parts * SHOWN_AT_ONCE);
  for (let at = text.indexOf("\n"), seen = 1; at >= 0 && at < limit; at = text.indexOf("\n", at + 1))
    if (++seen > lines) limit = at;
  if (text.length <= limit) return text;
  let end = text.lastIndexOf("\n", limit);
  if (end < limit / 2) end = limit;
  const code = text.charCodeAt(end - 1);
  if (code >= 0xd800 && code <= 0xdbff) end--;
  return text.slice(0, end);
}

function StudyLinkFallback({ children }: { href: string; children?: ReactNode }) {
  return <span>{children}</span>;
}

function MarkdownLink({ href, children }: { href?: string; children?: ReactNode }) {
  if (!href) return <>{children}</>;
  if (isStudyLink(href)) {
    // The control is registered once at start-up, not made here.
    return createElement(studyLinkView.get() ?? StudyLinkFallback, { href }, children);
  }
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

function CodeBox({ language, text }: { language: string; text: string }) {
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

function TaskBox({ checked }: { checked: boolean }) {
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

// The tree is at most a few dozen levels deep (the parser's bounds), so drawing it by recursion is safe.

function inlines(nodes: MdNode[] | undefined): ReactNode[] {
  return (nodes ?? []).map(inline);
}

function inline(node: MdNode, key: number): ReactNode {
  switch (node.type) {
    case "text":
      return node.value;
    case "break":
      return <br key={key} />;
    case "emphasis":
      return <em key={key}>{inlines(node.children)}</em>;
    case "strong":
      return <strong key={key}>{inlines(node.children)}</strong>;
    case "delete":
      return <del key={key}>{inlines(node.children)}</del>;
    case "inlineCode":
      return (
        <code key={key} className="rounded-mark bg-raised px-1 py-px font-mono text-[12.5px]">
          {node.value}
        </code>
      );
    case "link":
      return (
        <MarkdownLink key={key} href={node.url}>
          {inlines(node.children)}
        </MarkdownLink>
      );
    case "image":
      return plainText(node);
    default:
      return null;
  }
}

const ALIGN = { left: "left", right: "right", center: "center" } as const;

function cell(node: MdNode, align: MdNode["align"], header: boolean, key: number): ReactNode {
  const where = align?.[key];
  const style = where ? { textAlign: ALIGN[where] } : undefined;
  return header ? (
    <th key={key} style={style} className="border-b border-rule px-2 py-1 font-medium text-fg-muted">
      {inlines(node.children)}
    </th>
  ) : (
    <td key={key} style={style} className="border-b border-hairline px-2 py-1 align-top">
      {inlines(node.children)}
    </td>
  );
}

function paragraph(node: MdNode, key: number, lead: ReactNode = null): ReactNode {
  return (
    <p key={key} className="my-1.5">
      {lead}
      {inlines(node.children)}
    </p>
  );
}

/**
 * A list item's content; in a tight list its paragraphs are plain lines. A task item's box
 * starts its first paragraph, in a loose list as in a tight one.
 */
function itemContent(node: MdNode, tight: boolean): ReactNode[] {
  const box =
    node.checked === true || node.checked === false ? <TaskBox key="box" checked={node.checked} /> : null;
  const children = node.children ?? [];
  const content = children.map((child, i) => {
    const lead = i === 0 ? box : null;
    if (child.type !== "paragraph") return block(child, i);
    if (!tight) return paragraph(child, i, lead);
    return (
      <span key={i}>
        {lead}
        {inlines(child.children)}
      </span>
    );
  });
  return box && children[0]?.type !== "paragraph" ? [box, ...content] : content;
}

function block(node: MdNode, key: number): ReactNode {
  switch (node.type) {
    case "paragraph":
      return paragraph(node, key);
    case "heading":
      return (
        <p key={key} className="my-1.5 font-medium text-fg">
          {inlines(node.children)}
        </p>
      );
    case "blockquote":
      return (
        <blockquote key={key} className="my-2 border-l-2 border-rule pl-3 text-fg-muted">
          {(node.children ?? []).map(block)}
        </blockquote>
      );
    case "list": {
      const items = (node.children ?? []).map((item, i) => (
        <li key={i} className="my-0.5">
          {itemContent(item, !node.spread)}
        </li>
      ));
      if (node.ordered)
        return (
          <ol key={key} start={node.start} className="my-1.5 list-decimal pl-5">
            {items}
          </ol>
        );
      const tasks = (node.children ?? []).some((item) => item.checked === true || item.checked === false);
      return (
        <ul
          key={key}
          className={cx("my-1.5 pl-5 [&_ul]:list-[circle]", tasks ? "list-none pl-1" : "list-disc")}
        >
          {items}
        </ul>
      );
    }
    case "code":
      return <CodeBox key={key} language={node.lang ?? ""} text={node.value ?? ""} />;
    case "thematicBreak":
      return <hr key={key} className="my-3 border-hairline" />;
    case "table": {
      const [head, ...rows] = node.children ?? [];
      return (
        <div key={key} className="zorvi-scrollbar my-2 overflow-x-auto">
          <table aria-label="Table" className="w-full border-collapse text-left">
            {head ? (
              <thead>
                <tr>{(head.children ?? []).map((c, i) => cell(c, node.align, true, i))}</tr>
              </thead>
            ) : null}
            <tbody>
              {rows.map((row, r) => (
                <tr key={r}>{(row.children ?? []).map((c, i) => cell(c, node.align, false, i))}</tr>
              ))}
            </tbody>
          </table>
        </div>
      );
    }
    default:
      return null;
  }
}

/** One top-level block; a streaming message keeps its finished blocks, which are then not drawn again. */
const TopBlock = memo(function TopBlock({ node }: { node: MdNode }) {
  return <>{block(node, 0)}</>;
});

function Blocks({ source, streaming }: { source: string; streaming: boolean }) {
  const [stream] = useState(() => new IncrementalMarkdown());
  const blocks = useMemo(
    () => (streaming ? stream.parse(source) : parseBlocks(source).blocks),
    [stream, source, streaming],
  );
  return (
    <>
      {blocks.map((node, i) => (
        <TopBlock key={i} node={node} />
      ))}
    </>
  );
}

export function Markdown({
  text,
  streaming = false,
  className,
}: {
  text: string;
  /**
   * The text is still arriving: an unfinished table or code fence is held back, and so is a last
   * line of marks alone, which may still change the block before it.
   */
  streaming?: boolean;
  className?: string;
}) {
  const [parts, setParts] = useState(1);
  const shown = shownPart(text, parts);
  const source = streaming ? streamingView(shown) : shown;
  return (
    <div
      className={cx(
        "zorvi-body-s zorvi-user-text min-w-0 break-words text-fg [&>:first-child]:mt-0 [&>:last-child]:mb-0",
        hasLongRun(shown, KERNED_RUN) && "zorvi-unkerned",
        className,
      )}
    >
      <ErrorBoundary
        resetKey={text}
        fallback={() => (
          <div className="whitespace-pre-wrap" data-markdown-raw="">
            {shown}
          </div>
        )}
      >
        <Blocks source={source} streaming={streaming} />
      </ErrorBoundary>
      {shown.length < text.length ? (
        <div className="my-2 flex items-center gap-2 text-fg-muted" role="note">
          <span className="zorvi-caption">{LONG_TEXTS.shown(shown.length, text.length)}</span>
          <Button size="xs" intent="outline" onPress={() => setParts((n) => n + 1)}>
            {LONG_TEXTS.more}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
