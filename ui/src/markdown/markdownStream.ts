// A message that streams in grows by small pieces; parsing the whole text at
// every piece would cost its length each time. Top-level blocks that no later
// text can change are parsed once and kept, and each piece re-parses only the
// blocks after them. A block is settled once a whole line closed it: the last
// line of a streaming text is still being written, and what it will be may
// join it to the block before it or end that block otherwise.
import { parseBlocks } from "./markdownBlocks";
import type { Definitions } from "./markdownLinkSyntax";
import type { MdNode } from "./markdownTree";

export class IncrementalMarkdown {
  /** The text of the settled blocks, a prefix of every text parsed since. */
  private finished = "";
  private blocks: MdNode[] = [];
  private definitions: Definitions = new Map();
  /** The table cells padding added in the settled blocks. */
  private padding = 0;
  /** Characters parsed so far, for tests and benchmarks. */
  parsedChars = 0;

  /** The top-level blocks of text; settled ones are the same objects as before. */
  parse(text: string): MdNode[] {
    if (!text.startsWith(this.finished)) this.reset();
    const tail = text.slice(this.finished.length);
    if (tail.indexOf("\r") >= 0) {
      // Old Mac and Windows line ends move offsets; such a text is parsed whole.
      this.reset();
      this.parsedChars += text.length;
      return parseBlocks(text).blocks;
    }
    const parsed = parseBlocks(tail, this.definitions, this.padding);
    this.parsedChars += tail.length;
    // A definition in the open blocks may give a target to a reference in the settled ones.
    if (parsed.definitions.size > this.definitions.size && this.blocks.length > 0) {
      this.reset();
      this.parsedChars += text.length;
      return parseBlocks(text).blocks;
    }
    const count = parsed.settled;
    if (count === 0) return [...this.blocks, ...parsed.blocks];
    const done = tail.slice(0, parsed.settledEnd);
    if (parsed.definitions.size > this.definitions.size) {
      // Blocks settle only with every definition they may use behind them: one in the open
      // part may still change as it grows.
      const alone = parseBlocks(done, this.definitions, this.padding);
      this.parsedChars += done.length;
      if (alone.definitions.size < parsed.definitions.size) return [...this.blocks, ...parsed.blocks];
      this.definitions = alone.definitions;
    }
    this.finished += done;
    this.padding = count < parsed.blocks.length ? parsed.paddingBefore[count] : parsed.padding;
    for (let i = 0; i < count; i++) this.blocks.push(parsed.blocks[i]);
    return [...this.blocks, ...parsed.blocks.slice(count)];
  }

  private reset(): void {
    this.finished = "";
    this.blocks = [];
    this.definitions = new Map();
    this.padding = 0;
  }
}
