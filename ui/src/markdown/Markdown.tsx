// The page's Markdown: notes, replies, and the assistant's messages and
// summaries. CommonMark with GitHub's tables, strikethrough, task lists and
// autolinks; no raw HTML (it shows as text), no images (their alternative text
// shows), and only study links, web pages and mail addresses as link targets.
// Web links open outside the page's window.
//
// Hostile text cannot take the page down: the parser reads any text in time
// linear in its length and nests its tree only so deep, a very long text shows
// a part at a time and each part added costs only itself (markdownParts.ts),
// the text is drawn without the font features that make long runs slow to lay
// out, a long run gets break opportunities, a glyph of more marks than any
// text a person writes holds is drawn in clusters, and a part's boxes (table
// cells, task and code boxes) are bounded (markdownLayout.ts), and a text that
// still fails to draw shows as it is.
//
// A part draws the tree from one place to another: the containers down to its
// units, each with only the children the part holds. An element that goes on
// from the part before is marked data-continued, and the margins where a part
// ends go, so a block cut by a part's end reads on without a gap.
import { createElement, Fragment, memo, useMemo, useState, type CSSProperties, type ReactNode } from "react";
import { Check, Copy, Square, SquareCheck } from "lucide-react";
import { isDesktop } from "../desktop/bridge";
import { openExternal } from "../desktop/externalLinks";
import { studyLinkView } from "../registry/ports";
import { Button, button } from "../ui/Button";
import { cx } from "../ui/cx";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import {
  boxCount,
  CODE_BOX,
  codeChunkEnds,
  delimiterText,
  drawnAsText,
  glyphCuts,
  hasLongRun,
  KERNED_RUN,
  MAX_DRAWN_BOXES,
  Run,
  TASK_BOX,
} from "./markdownLayout";
import { leafText, LongText, normalizedText, streamedPart, type Part, type Place } from "./markdownParts";
import { isMailLink, isStudyLink, streamingView } from "./markdownRules";
import { IncrementalMarkdown } from "./markdownStream";
import type { MdNode } from "./markdownTree";

export { hasLongRun, KERNED_RUN } from "./markdownLayout";
export { SHOWN_AT_ONCE, SHOWN_LINES } from "./markdownParts";

export const CODE_TEXTS = { copy: "Copy code", copied: "Copied" } as const;
export const TASK_TEXTS = { done: "Done", notDone: "Not done" } as const;
export const LONG_TEXTS = {
  shown: (shown: number, total: number) =>
    `Long text: the first ${shown.toLocaleString("en-US")} of ${total.toLocaleString("en-US")} characters are shown.`,
  more: "Show more",
} as const;

/** The attribute of an element that goes on from the part before. */
const continued = (head: boolean) => (head ? undefined : "");

function StudyLinkFallback({ children }: { href: string; children?: ReactNode }) {
  return <span>{children}</span>;
}

function MarkdownLink({
  href,
  head = true,
  children,
}: {
  href?: string;
  head?: boolean;
  children?: ReactNode;
}) {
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
      data-continued={continued(head)}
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

/** Code with its glyphs of more marks than a glyph holds cut (see markdownLayout.ts). */
function glyphText(text: string): ReactNode {
  const cuts = glyphCuts(text);
  if (cuts.length === 0) return text;
  return [0, ...cuts].flatMap((from, i) => [
    ...(i > 0 ? [<wbr key={"w" + i} />] : []),
    text.slice(from, cuts[i] ?? text.length),
  ]);
}

/**
 * The code of a code box, a long one in chunks drawn as blocks of their own (see codeChunkEnds);
 * a chunk that ends a line ends in its line break, which a block's end does not draw again.
 */
function codeChunks(text: string): ReactNode {
  const ends = codeChunkEnds(text);
  if (ends.length === 0) return glyphText(text);
  return [0, ...ends].map((from, i) => (
    <span key={i} className="block">
      {glyphText(text.slice(from, ends[i] ?? text.length))}
    </span>
  ));
}

/**
 * A code box's copy button: the kit's look on a plain button with the browser's tooltip. A long
 * note shown to its end holds a code box for each of its blocks of code, tens of thousands in a
 * hostile one, and the kit's button with its tooltip costs tens of kilobytes each.
 */
const COPY_BUTTON = cx(
  button({ intent: "ghost", size: "sq-xs" }),
  "hover:bg-press hover:text-fg active:bg-pressed",
  "focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-focus",
);

/**
 * A code box, or the piece of it a part holds: the first piece has the title bar, whose button
 * copies the whole block's code; the box's sides run on through the pieces, and the last closes it.
 */
function CodeBox({ node, span }: { node: MdNode; span: Span }) {
  const [copied, setCopied] = useState(false);
  const code = node.value ?? "";
  const head = span.from === undefined;
  const tail = span.to === undefined;
  const text = head && tail ? code : code.slice(span.from?.[0] ?? 0, span.to?.[0] ?? code.length);
  const box = cx(
    "overflow-hidden border-x border-hairline bg-raised",
    head ? "mt-2 rounded-t-control border-t" : "mt-0",
    tail ? "rounded-b-control border-b" : "",
    tail && !span.flush ? "mb-2" : "mb-0",
  );
  return (
    <div className={box} data-language={node.lang ?? ""} data-continued={continued(head)}>
      {head ? (
        <div className="flex h-7 items-center gap-2 border-b border-hairline pr-1 pl-2">
          <span className="zorvi-caption flex-1 font-mono text-fg-subtle">{node.lang ?? ""}</span>
          <button
            type="button"
            className={COPY_BUTTON}
            aria-label={copied ? CODE_TEXTS.copied : CODE_TEXTS.copy}
            title={copied ? CODE_TEXTS.copied : CODE_TEXTS.copy}
            onClick={() => {
              void navigator.clipboard?.writeText(code).then(() => setCopied(true));
            }}
          >
            {copied ? <Check size={13} /> : <Copy size={13} />}
          </button>
        </div>
      ) : null}
      <pre
        className={cx(
          "zorvi-scrollbar overflow-auto px-3 font-mono text-[12.5px] leading-snug",
          head ? "pt-2" : "pt-0",
          tail ? "pb-2" : "pb-0",
        )}
        data-continued={continued(head)}
      >
        <code data-continued={continued(head)}>{codeChunks(text)}</code>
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

/**
 * What of a node is drawn: from a place in it (none: its start) to another (none: its end), and
 * whether it ends the part, so its bottom margin goes. boxes counts the boxes of a streaming
 * text drawn so far: past the bound, they are drawn as text (a part of a long text bounds them
 * as it is cut instead, and one after the boxes a text draws in all has them all as text).
 */
interface Span {
  from?: Place;
  to?: Place;
  flush: boolean;
  boxes?: { count: number };
}

const WHOLE: Span = { flush: false };

/** The first and last child a span of a node of count children holds. */
const firstOf = (from: Place | undefined) => from?.[0] ?? 0;
const lastOf = (count: number, to: Place | undefined) =>
  to === undefined ? count - 1 : to.length === 1 ? to[0] - 1 : to[0];

/** The span of the child at index within a span of its parent. */
function childSpan(span: Span, index: number, last: number): Span {
  const { from, to } = span;
  return {
    from: from !== undefined && from.length > 1 && index === from[0] ? from.slice(1) : undefined,
    to: to !== undefined && to.length > 1 && index === to[0] ? to.slice(1) : undefined,
    flush: index === last && (span.flush || to !== undefined),
    boxes: span.boxes,
  };
}

/** The children a span of node holds, each drawn with its own span. */
function spanned(node: MdNode, span: Span, draw: (child: MdNode, index: number, span: Span) => ReactNode) {
  const children = node.children ?? [];
  const last = lastOf(children.length, span.to);
  const out: ReactNode[] = [];
  for (let i = firstOf(span.from); i <= last; i++) out.push(draw(children[i], i, childSpan(span, i, last)));
  return out;
}

/** A block's classes: without its top margin where it goes on from the part before, or its bottom one where it ends the part. */
const edges = (base: string, span: Span) =>
  base + (span.from ? " mt-0" : "") + (span.to || span.flush ? " mb-0" : "");

/** Whether the boxes of a streaming text pass the bound with size more. */
function pastBound(span: Span, size: number): boolean {
  if (!span.boxes) return false;
  span.boxes.count += size;
  return span.boxes.count > MAX_DRAWN_BOXES;
}

/** Adds nodes to out, text joined to the text before it: a run of text pieces is one text node. */
function append(out: ReactNode[], ...nodes: ReactNode[]): void {
  for (const node of nodes) {
    const last = out.length - 1;
    if (typeof node === "string" && typeof out[last] === "string") out[last] += node;
    else out.push(node);
  }
}

/** Text split where the run through it gets break opportunities. */
function runText(value: string, run: Run, out: ReactNode[]): void {
  let from = 0;
  for (const cut of run.cuts(value)) {
    if (cut > from) append(out, value.slice(from, cut));
    out.push(<wbr key={out.length} />);
    from = cut;
  }
  if (from < value.length) append(out, value.slice(from));
}

/** The part of a text a span holds, the run going on from where a part before ended it. */
function spanText(value: string, span: Span, run: Run): string {
  if (!span.from && !span.to) return value;
  if (span.from) run.resume(value, span.from[0]);
  return value.slice(span.from?.[0] ?? 0, span.to?.[0] ?? value.length);
}

/**
 * Inline nodes, the span of them, one run followed through them (see markdownLayout.ts), added
 * to out; keys are places in out.
 */
function inlines(
  nodes: MdNode[] | undefined,
  span: Span = WHOLE,
  run = new Run(),
  out: ReactNode[] = [],
): ReactNode[] {
  const list = nodes ?? [];
  const last = lastOf(list.length, span.to);
  for (let i = firstOf(span.from); i <= last; i++) {
    const node = list[i];
    const part =
      (i === last && span.to) || (span.from && i === span.from[0]) ? childSpan(span, i, last) : WHOLE;
    if (node.type === "text" || node.type === "image") {
      runText(spanText(leafText(node)!, part, run), run, out);
      continue;
    }
    if (node.type === "break") {
      run.lineBreak();
      out.push(<br key={out.length} />);
      continue;
    }
    if (run.element()) out.push(<wbr key={out.length} />);
    out.push(inline(node, out.length, run, part));
  }
  return out;
}

function inline(node: MdNode, key: number, run: Run, span: Span): ReactNode {
  const head = span.from === undefined;
  switch (node.type) {
    case "emphasis":
      return (
        <em key={key} data-continued={continued(head)}>
          {inlines(node.children, span, run)}
        </em>
      );
    case "strong":
      return (
        <strong key={key} data-continued={continued(head)}>
          {inlines(node.children, span, run)}
        </strong>
      );
    case "delete":
      return (
        <del key={key} data-continued={continued(head)}>
          {inlines(node.children, span, run)}
        </del>
      );
    case "inlineCode": {
      const code: ReactNode[] = [];
      runText(spanText(node.value ?? "", span, run), run, code);
      return (
        <code
          key={key}
          className="rounded-mark bg-raised px-1 py-px font-mono text-[12.5px]"
          data-continued={continued(head)}
        >
          {code}
        </code>
      );
    }
    case "link":
      return (
        <MarkdownLink key={key} href={node.url} head={head}>
          {inlines(node.children, span, run)}
        </MarkdownLink>
      );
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

/** A table row, or the span of it, as the line of text it is written as: "| a | b |". */
function rowText(row: MdNode, span: Span, run: Run, out: ReactNode[]): void {
  spanned(row, span, (c, i, part) => {
    if (!part.from) append(out, i === 0 ? "| " : " | ");
    inlines(c.children, part, run, out);
    return null;
  });
  if (!span.to) append(out, " |");
}

/**
 * The span of a table: its rows before cellsUntil as a table, under its header when the span
 * starts with it, and the rest as lines of text, written as the rows are (all of a table drawn as
 * text, and those of a streaming text past the bound of its boxes, which draws tables whole).
 */
function table(node: MdNode, key: number, span: Span): ReactNode {
  const rows = node.children ?? [];
  let cellsUntil = drawnAsText(node) ? 0 : rows.length;
  if (span.boxes)
    for (let r = 0; r < cellsUntil; r++) if (pastBound(span, rows[r].children?.length ?? 0)) cellsUntil = r;
  const head = span.from === undefined;
  const first = firstOf(span.from);
  const last = lastOf(rows.length, span.to);
  let cells: ReactNode = null;
  if (first < cellsUntil) {
    const body: ReactNode[] = [];
    for (let r = Math.max(first, 1); r <= last && r < cellsUntil; r++)
      body.push(<tr key={r}>{(rows[r].children ?? []).map((c, i) => cell(c, node.align, false, i))}</tr>);
    const textAfter = last >= cellsUntil;
    cells = (
      <div
        className={edges(
          "zorvi-scrollbar my-2 overflow-x-auto",
          textAfter ? { ...span, to: undefined, flush: false } : span,
        )}
        data-continued={continued(head)}
      >
        <table
          aria-label="Table"
          className="w-full border-collapse text-left"
          data-continued={continued(head)}
        >
          {first === 0 ? (
            <thead>
              <tr>{(rows[0].children ?? []).map((c, i) => cell(c, node.align, true, i))}</tr>
            </thead>
          ) : (
            // The header again, unseen and of no height: the columns are as wide as in the piece
            // with the header, so the rows go on under those before.
            <thead aria-hidden="true" className="invisible">
              <tr>
                {(rows[0].children ?? []).map((c, i) => (
                  <th key={i} className="border-0 px-2 py-0 leading-[0] font-medium">
                    {inlines(c.children)}
                  </th>
                ))}
              </tr>
            </thead>
          )}
          <tbody data-continued={continued(head)}>{body}</tbody>
        </table>
      </div>
    );
  }
  let text: ReactNode = null;
  if (last >= cellsUntil) {
    const out: ReactNode[] = [];
    const run = new Run();
    const from = Math.max(first, cellsUntil);
    for (let r = from; r <= last; r++) {
      const part = childSpan(span, r, last);
      if (r > from) {
        run.lineBreak();
        out.push(<br key={out.length} />);
      }
      rowText(rows[r], part, run, out);
      if (r === 0 && !part.to) {
        out.push(<br key={out.length} />);
        append(out, delimiterText(node.align, node.align?.length ?? 0));
      }
    }
    text = (
      <p className={edges("my-1.5", span)} data-table-text="" data-continued={continued(head)}>
        {out}
      </p>
    );
  }
  return (
    <Fragment key={key}>
      {cells}
      {text}
    </Fragment>
  );
}

function paragraph(node: MdNode, key: number, span: Span, lead: ReactNode = null): ReactNode {
  return (
    <p key={key} className={edges("my-1.5", span)} data-continued={continued(!span.from)}>
      {lead}
      {inlines(node.children, span)}
    </p>
  );
}

const checkedItems = new WeakMap<MdNode, boolean>();
/** Whether a list holds task items, which are drawn without bullets. */
function hasTasks(list: MdNode): boolean {
  let tasks = checkedItems.get(list);
  if (tasks === undefined) {
    tasks = (list.children ?? []).some((item) => item.checked === true || item.checked === false);
    checkedItems.set(list, tasks);
  }
  return tasks;
}

/**
 * The room a numbered list's numbers hang in, the widest of the whole list's; a part's box clips
 * what is drawn outside it. A list of one digit keeps its class's room.
 */
function numberRoom(list: MdNode): CSSProperties | undefined {
  const digits = String((list.start ?? 1) + (list.children?.length ?? 1) - 1).length;
  return digits < 2 ? undefined : { paddingLeft: `max(1.25rem, calc(${digits + 1}ch + 0.4em))` };
}

/** An item that goes on from the part before shows no marker again. */
const NO_MARKER: CSSProperties = { listStyleType: "none" };

/**
 * A list item, or the span of it; in a tight list its paragraphs are plain lines. A task item's
 * box starts its first paragraph, in a loose list as in a tight one.
 */
function listItem(node: MdNode, key: number, span: Span, tight: boolean): ReactNode {
  const head = !span.from;
  let box: ReactNode = null;
  if (head && (node.checked === true || node.checked === false)) {
    box = pastBound(span, TASK_BOX) ? (
      <span key="box">{node.checked ? "[x] " : "[ ] "}</span>
    ) : (
      <TaskBox key="box" checked={node.checked} />
    );
  }
  const children = node.children ?? [];
  const content = spanned(node, span, (child, i, part) => {
    const lead = i === 0 ? box : null;
    if (child.type !== "paragraph") return block(child, i, part);
    if (!tight) return paragraph(child, i, part, lead);
    return (
      <span key={i} data-continued={continued(!part.from)}>
        {lead}
        {inlines(child.children, part)}
      </span>
    );
  });
  return (
    <li
      key={key}
      className={edges("my-0.5", span)}
      style={head ? undefined : NO_MARKER}
      data-continued={continued(head)}
    >
      {box && children[0]?.type !== "paragraph" ? [box, ...content] : content}
    </li>
  );
}

/** A block, or the span of it. */
function block(node: MdNode, key: number, span: Span): ReactNode {
  switch (node.type) {
    case "paragraph":
      return paragraph(node, key, span);
    case "heading":
      return (
        <p
          key={key}
          className={edges("my-1.5 font-medium text-fg", span)}
          data-continued={continued(!span.from)}
        >
          {inlines(node.children, span)}
        </p>
      );
    case "blockquote":
      return (
        <blockquote
          key={key}
          className={edges("my-2 border-l-2 border-rule pl-3 text-fg-muted", span)}
          data-continued={continued(!span.from)}
        >
          {spanned(node, span, block)}
        </blockquote>
      );
    case "list": {
      const tight = !node.spread;
      const items = spanned(node, span, (item, i, part) => listItem(item, i, part, tight));
      if (node.ordered)
        return (
          <ol
            key={key}
            start={node.start === undefined ? undefined : node.start + firstOf(span.from)}
            className={edges("my-1.5 list-decimal pl-5", span)}
            style={numberRoom(node)}
            data-continued={continued(!span.from)}
          >
            {items}
          </ol>
        );
      return (
        <ul
          key={key}
          className={edges(
            hasTasks(node)
              ? "my-1.5 [&_ul]:list-[circle] list-none pl-1"
              : "my-1.5 pl-5 [&_ul]:list-[circle] list-disc",
            span,
          )}
          data-continued={continued(!span.from)}
        >
          {items}
        </ul>
      );
    }
    case "code":
      if (pastBound(span, CODE_BOX))
        return (
          <pre
            key={key}
            className={edges(
              "my-2 font-mono text-[12.5px] leading-snug break-words whitespace-pre-wrap",
              span,
            )}
          >
            {glyphText(spanText(node.value ?? "", span, new Run()))}
          </pre>
        );
      return <CodeBox key={key} node={node} span={span} />;
    case "thematicBreak":
      return <hr key={key} className={edges("my-3 border-hairline", span)} />;
    case "table":
      return table(node, key, span);
    default:
      return null;
  }
}

/**
 * A part of a long text is a box of its own that the engine lays out and paints only while it is
 * near the view, keeping its size from when it last was: a change that lays the page out again
 * (the panel resized, say) then costs the parts in view, not the whole text shown so far. As its
 * box holds the margins in it, the margins where it ends go (see Span.flush).
 */
const PART_BOX = "[content-visibility:auto] [contain-intrinsic-size:auto_0px_auto_1000px]";

/** A part of a text, drawn once: the parts shown before stay as they were when more are shown. */
const PartView = memo(function PartView({ root, part, boxed }: { root: MdNode; part: Part; boxed: boolean }) {
  const span: Span = {
    from: part.from.length > 0 ? part.from : undefined,
    to: part.to ?? undefined,
    flush: boxed,
    boxes: part.unboxed ? { count: Infinity } : undefined,
  };
  return (
    <div className={cx(boxed ? PART_BOX : "contents", part.unkerned && "zorvi-unkerned")}>
      {spanned(root, span, block)}
    </div>
  );
});

/**
 * One top-level block of a streaming text, with the boxes of the text before it; kept, not drawn
 * again, while both stay (the finished blocks of a streaming message).
 */
const TopBlock = memo(function TopBlock({ node, boxesBefore }: { node: MdNode; boxesBefore: number }) {
  return <>{block(node, 0, { flush: false, boxes: { count: boxesBefore } })}</>;
});

function StreamedBlocks({ source }: { source: string }) {
  const [stream] = useState(() => new IncrementalMarkdown());
  const blocks = useMemo(() => stream.parse(source), [stream, source]);
  const before = boxesBefore(blocks);
  return (
    <div className={cx("contents", hasLongRun(source, KERNED_RUN) && "zorvi-unkerned")}>
      {blocks.map((node, i) => (
        <TopBlock key={i} node={node} boxesBefore={before[i]} />
      ))}
    </div>
  );
}

/** For each of blocks, the boxes of the blocks before it. */
function boxesBefore(blocks: MdNode[]): number[] {
  let boxes = 0;
  return blocks.map((node) => {
    const before = boxes;
    boxes += boxCount(node);
    return before;
  });
}

/** The parts of a long text shown, each drawn once (see markdownParts.ts). */
function LongBlocks({ long, parts }: { long: LongText; parts: readonly Part[] }) {
  // A text of one part draws as it is; one of more, as boxes of their own.
  const boxed = parts[0]?.to !== null;
  return (
    <>
      {parts.map((part, i) => (
        <PartView key={i} root={long.root} part={part} boxed={boxed} />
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
  // The parts shown belong to the text they were shown of: another text starts again at one part,
  // but a message that streams in is one text as it grows. Only more than one part is kept, so a
  // message drawn at each piece it grows by is not drawn twice for it.
  const [view, setView] = useState({ text, streaming, parts: 1 });
  let count = view.parts;
  if (count > 1 && view.text !== text && !(view.streaming && text.startsWith(view.text))) {
    count = 1;
    setView({ text, streaming, parts: 1 });
  }
  const long = useMemo(() => new LongText(normalizedText(text)), [text]);
  const parts = streaming ? null : long.upTo(count);
  const shown = parts === null ? streamedPart(long.text, count).length : parts.at(-1)!.reach;
  return (
    <div
      className={cx(
        "zorvi-body-s zorvi-user-text min-w-0 break-words text-fg",
        "[&>:first-child>:first-child]:mt-0 [&>:last-child]:mb-0 [&>:last-child>:last-child]:mb-0",
        className,
      )}
    >
      <ErrorBoundary
        resetKey={text}
        fallback={() => (
          <div className="whitespace-pre-wrap" data-markdown-raw="">
            {long.text.slice(0, shown)}
          </div>
        )}
      >
        {parts === null ? (
          <StreamedBlocks source={streamingView(long.text.slice(0, shown))} />
        ) : (
          <LongBlocks long={long} parts={parts} />
        )}
      </ErrorBoundary>
      {(parts === null ? shown < long.text.length : parts.at(-1)!.to !== null) ? (
        // Never what the panel keeps in place as it scrolls: the part it adds goes before it,
        // after what the reader was reading.
        <div className="my-2 flex items-center gap-2 text-fg-muted [overflow-anchor:none]" role="note">
          <span className="zorvi-caption">{LONG_TEXTS.shown(shown, long.text.length)}</span>
          <Button size="xs" intent="outline" onPress={() => setView({ text, streaming, parts: count + 1 })}>
            {LONG_TEXTS.more}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
