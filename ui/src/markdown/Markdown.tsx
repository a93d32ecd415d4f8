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
// text a person writes holds is drawn in clusters, and a text's boxes (table
// cells, task and code boxes) are bounded (markdownLayout.ts), and a text that
// still fails to draw shows as it is.
import { createElement, Fragment, memo, useMemo, useState, type ReactNode } from "react";
import { Check, Copy, Square, SquareCheck } from "lucide-react";
import { isDesktop } from "../desktop/bridge";
import { openExternal } from "../desktop/externalLinks";
import { studyLinkView } from "../registry/ports";
import { Button, IconButton } from "../ui/Button";
import { cx } from "../ui/cx";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import {
  boxCount,
  CODE_BOX,
  codeChunkEnds,
  delimiterText,
  drawnAsBox,
  glyphCuts,
  hasLongRun,
  KERNED_RUN,
  rowsDrawnAsCells,
  Run,
  TASK_BOX,
} from "./markdownLayout";
import { LongText, normalizedText } from "./markdownParts";
import { isMailLink, isStudyLink, streamingView } from "./markdownRules";
import { IncrementalMarkdown } from "./markdownStream";
import { plainText, type MdNode } from "./markdownTree";

export { hasLongRun, KERNED_RUN } from "./markdownLayout";
export { SHOWN_AT_ONCE, SHOWN_LINES, shownPart } from "./markdownParts";

export const CODE_TEXTS = { copy: "Copy code", copied: "Copied" } as const;
export const TASK_TEXTS = { done: "Done", notDone: "Not done" } as const;
export const LONG_TEXTS = {
  shown: (shown: number, total: number) =>
    `Long text: the first ${shown.toLocaleString("en-US")} of ${total.toLocaleString("en-US")} characters are shown.`,
  more: "Show more",
} as const;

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
        <code>{codeChunks(text)}</code>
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

/** Inline nodes, one run followed through them (see markdownLayout.ts), added to out; keys are places in out. */
function inlines(nodes: MdNode[] | undefined, run = new Run(), out: ReactNode[] = []): ReactNode[] {
  for (const node of nodes ?? []) {
    if (node.type === "text" || node.type === "image") {
      runText(node.type === "text" ? (node.value ?? "") : plainText(node), run, out);
      continue;
    }
    if (node.type === "break") {
      run.lineBreak();
      out.push(<br key={out.length} />);
      continue;
    }
    if (run.element()) out.push(<wbr key={out.length} />);
    out.push(inline(node, out.length, run));
  }
  return out;
}

function inline(node: MdNode, key: number, run: Run): ReactNode {
  switch (node.type) {
    case "emphasis":
      return <em key={key}>{inlines(node.children, run)}</em>;
    case "strong":
      return <strong key={key}>{inlines(node.children, run)}</strong>;
    case "delete":
      return <del key={key}>{inlines(node.children, run)}</del>;
    case "inlineCode": {
      const code: ReactNode[] = [];
      runText(node.value ?? "", run, code);
      return (
        <code key={key} className="rounded-mark bg-raised px-1 py-px font-mono text-[12.5px]">
          {code}
        </code>
      );
    }
    case "link":
      return (
        <MarkdownLink key={key} href={node.url}>
          {inlines(node.children, run)}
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

/** Table rows drawn as lines of text, as they are written: "| a | b |". */
function rowsAsText(rows: MdNode[], delimiter: string | null, key: number): ReactNode {
  const out: ReactNode[] = [];
  const run = new Run();
  rows.forEach((row, r) => {
    if (r > 0) {
      run.lineBreak();
      out.push(<br key={out.length} />);
    }
    append(out, "| ");
    (row.children ?? []).forEach((c, i) => {
      if (i > 0) append(out, " | ");
      inlines(c.children, run, out);
    });
    append(out, " |");
    if (r === 0 && delimiter !== null) {
      out.push(<br key={out.length} />);
      append(out, delimiter);
    }
  });
  return (
    <p key={key} className="my-1.5" data-table-text="">
      {out}
    </p>
  );
}

/**
 * A table: the rows within the text's drawn boxes as a table, the rest as lines of text (all of
 * it when not even its header is within them). boxes counts the text's boxes before it; a
 * headless table goes on with the rows of the one before it, so all its rows are body rows.
 */
function table(node: MdNode, key: number, boxes: { count: number }, headless = false): ReactNode {
  const rows = node.children ?? [];
  const drawn = rowsDrawnAsCells(node, boxes.count);
  boxes.count += boxCount(node);
  const cells = rows.slice(0, drawn);
  const head = headless ? undefined : cells[0];
  const body = headless ? cells : cells.slice(1);
  const rest = rows.slice(drawn);
  const columns = node.align?.length ?? 0;
  const delimiter = drawn === 0 && !headless ? delimiterText(node.align, columns) : null;
  const text = rest.length > 0 ? rowsAsText(rest, delimiter, 1) : null;
  if (!head && body.length === 0) return <Fragment key={key}>{text}</Fragment>;
  return (
    <Fragment key={key}>
      <div className="zorvi-scrollbar my-2 overflow-x-auto">
        <table aria-label="Table" className="w-full border-collapse text-left">
          {head ? (
            <thead>
              <tr>{(head.children ?? []).map((c, i) => cell(c, node.align, true, i))}</tr>
            </thead>
          ) : null}
          <tbody>
            {body.map((row, r) => (
              <tr key={r}>{(row.children ?? []).map((c, i) => cell(c, node.align, false, i))}</tr>
            ))}
          </tbody>
        </table>
      </div>
      {text}
    </Fragment>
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
function itemContent(node: MdNode, tight: boolean, boxes: { count: number }): ReactNode[] {
  let box: ReactNode = null;
  if (node.checked === true || node.checked === false) {
    box = drawnAsBox(boxes.count, TASK_BOX) ? (
      <TaskBox key="box" checked={node.checked} />
    ) : (
      <span key="box">{node.checked ? "[x] " : "[ ] "}</span>
    );
    boxes.count += TASK_BOX;
  }
  const children = node.children ?? [];
  const content = children.map((child, i) => {
    const lead = i === 0 ? box : null;
    if (child.type !== "paragraph") return block(child, i, boxes);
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

/**
 * A list item, with the boxes of the text before it; kept, not drawn again, while it stays (a
 * list that goes on in the next part of a long text is drawn again without its last item).
 */
const ListItem = memo(function ListItem({
  item,
  tight,
  boxesBefore,
}: {
  item: MdNode;
  tight: boolean;
  boxesBefore: number;
}) {
  return <li className="my-0.5">{itemContent(item, tight, { count: boxesBefore })}</li>;
});

/**
 * A block; boxes counts the text's boxes before it, and the block's are added. A headless table
 * goes on with the rows of the table before it.
 */
function block(node: MdNode, key: number, boxes: { count: number }, headless = false): ReactNode {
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
          {(node.children ?? []).map((child, i) => block(child, i, boxes))}
        </blockquote>
      );
    case "list": {
      const items = (node.children ?? []).map((item, i) => {
        const before = boxes.count;
        boxes.count += boxCount(item);
        return <ListItem key={i} item={item} tight={!node.spread} boxesBefore={before} />;
      });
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
    case "code": {
      const drawn = drawnAsBox(boxes.count, CODE_BOX);
      boxes.count += CODE_BOX;
      if (drawn) return <CodeBox key={key} language={node.lang ?? ""} text={node.value ?? ""} />;
      return (
        <pre key={key} className="my-2 font-mono text-[12.5px] leading-snug break-words whitespace-pre-wrap">
          {glyphText(node.value ?? "")}
        </pre>
      );
    }
    case "thematicBreak":
      return <hr key={key} className="my-3 border-hairline" />;
    case "table":
      return table(node, key, boxes, headless);
    default:
      return null;
  }
}

/**
 * One top-level block, with the boxes of the text before it; kept, not drawn again, while both
 * stay (the finished blocks of a streaming message, the parts of a long text shown before).
 */
const TopBlock = memo(function TopBlock({
  node,
  boxesBefore,
  headless,
}: {
  node: MdNode;
  boxesBefore: number;
  headless: boolean;
}) {
  return <>{block(node, 0, { count: boxesBefore }, headless)}</>;
});

/**
 * A part of a long text is a box of its own that the engine lays out and paints only while it is
 * near the view, keeping its size from when it last was: a change that lays the page out again
 * (the panel resized, say) then costs the parts in view, not the whole text shown so far. Its
 * last block's bottom margin is left out, as the margins of blocks in two parts no longer run
 * together: the block after it keeps its top one.
 */
const PART_BOX =
  "[content-visibility:auto] [contain-intrinsic-size:auto_0px_auto_1000px] [&>:last-child]:mb-0";

/**
 * Top-level blocks drawn together, with the boxes of the text before them; unkerned when their
 * text holds a long run (see zorvi-unkerned). Its box is its blocks' own, but for a part of a
 * long text (see PART_BOX). A headless group's first block goes on with the table the group
 * before it ended in.
 */
const BlockGroup = memo(function BlockGroup({
  blocks,
  boxesBefore,
  unkerned,
  headless = false,
  part = false,
}: {
  blocks: MdNode[];
  boxesBefore: number;
  unkerned: boolean;
  headless?: boolean;
  part?: boolean;
}) {
  const before = boxesBeforeEach(blocks, boxesBefore);
  return (
    <div className={cx(part ? PART_BOX : "contents", unkerned && "zorvi-unkerned")}>
      {blocks.map((node, i) => (
        <TopBlock key={i} node={node} boxesBefore={before[i]} headless={headless && i === 0} />
      ))}
    </div>
  );
});

/** For each of blocks, the boxes of the text before it, when boxes come before the first. */
function boxesBeforeEach(blocks: MdNode[], boxes: number): number[] {
  return blocks.map((node) => {
    const before = boxes;
    boxes += boxCount(node);
    return before;
  });
}

function StreamedBlocks({ source }: { source: string }) {
  const [stream] = useState(() => new IncrementalMarkdown());
  const blocks = useMemo(() => stream.parse(source), [stream, source]);
  return <BlockGroup blocks={blocks} boxesBefore={0} unkerned={hasLongRun(source, KERNED_RUN)} />;
}

/**
 * The pieces of a long text that draw its first parts, each drawn once (see markdownParts.ts).
 * A piece that starts with a block of code is known by where that block starts: a block read
 * again with the next part starts the next piece where it started, so a block of code longer
 * than a part keeps its drawing and only the lines it gains are drawn. Any other piece is known
 * by its place and drawn anew when read again: a long run of inline elements changed in place
 * took talvo's engine seconds to lay out, a new one a fraction of that. A piece left without
 * blocks draws nothing, not even an empty group, so the first and last blocks drawn keep the
 * text's edges.
 */
function LongBlocks({ long, parts }: { long: LongText; parts: number }) {
  const pieces = long.upTo(parts);
  const inParts = long.shownEnd(1) < long.text.length;
  const before = boxesBeforeEach(
    pieces.map((piece) => ({ type: "root", children: piece.blocks })),
    0,
  );
  return (
    <>
      {pieces.map((piece, i) =>
        piece.blocks.length === 0 || piece.start === piece.end ? null : (
          <BlockGroup
            key={piece.blocks[0].type === "code" ? `code ${piece.offsets[0]}` : i}
            blocks={piece.blocks}
            boxesBefore={before[i]}
            unkerned={piece.unkerned}
            headless={piece.headless}
            part={inParts}
          />
        ),
      )}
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
  const long = useMemo(() => new LongText(normalizedText(text)), [text]);
  const shown = long.text.slice(0, long.shownEnd(parts));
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
            {shown}
          </div>
        )}
      >
        {streaming ? (
          <StreamedBlocks source={streamingView(shown)} />
        ) : (
          <LongBlocks long={long} parts={parts} />
        )}
      </ErrorBoundary>
      {shown.length < long.text.length ? (
        <div className="my-2 flex items-center gap-2 text-fg-muted" role="note">
          <span className="zorvi-caption">{LONG_TEXTS.shown(shown.length, long.text.length)}</span>
          <Button size="xs" intent="outline" onPress={() => setParts((n) => n + 1)}>
            {LONG_TEXTS.more}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
