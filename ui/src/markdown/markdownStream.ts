// A message that streams in grows by small pieces; parsing the whole text at
// every piece would cost its length each time. Top-level blocks before the
// last one are finished (a block that starts a line after them cannot change
// them), so they are parsed once and kept, and each piece re-parses only the
// open last block.
import { parseBlocks } from "./markdownBlocks";
import type { Definitions } from "./markdownLinkSyntax";
import type { MdNode } from "./markdownTree";

export class IncrementalMarkdown {
  /** The text of the finished blocks, a prefix of every text parsed since. */
  private finished = "";
  private blocks: MdNode[] = [];
  private definitions: Definitions = new Map();
  /** Characters parsed so far, for tests and benchmarks. */
  parsedChars = 0;

  /** The top-level blocks of text; finished ones are the same objects as before. */
  parse(text: string): MdNode[] {
    if (!text.startsWith(this.finished)) this.reset();
    const tail = text.slice(this.finished.length);
    if (tail.indexOf("\r") >= 0) {
      // Old Mac and Windows line ends move offsets; such a text is parsed whole.
      this.reset();
      this.parsedChars += text.length;
      return parseBlocks(text).blocks;
    }
    const parsed = parseBlocks(tail, this.definitions);
    this.parsedChars += tail.length;
    // A definition in the open block may give a target to a reference in the finished ones.
    if (parsed.definitions.size > this.definitions.size && this.blocks.length > 0) {
      this.reset();
      this.parsedChars += text.length;
      return parseBlocks(text).blocks;
    }
    const count = parsed.blocks.length;
    if (count < 2) return [...this.blocks, ...parsed.blocks];
    const done = tail.slice(0, parsed.offsets[count - 1]);
    let settled = parsed.blocks.slice(0, count - 1);
    if (parsed.definitions.size > this.definitions.size) {
      // The finished blocks are kept as their own definitions resolve them.
      const alone = parseBlocks(done, this.definitions);
      this.parsedChars += done.length;
      settled = alone.blocks;
      this.definitions = alone.definitions;
    }
    this.finished += done;
    for (const block of settled) this.blocks.push(block);
    return [...this.blocks, parsed.blocks[count - 1]];
  }

  private reset(): void {
    this.finished = "";
    this.blocks = [];
    this.definitions = new Map();
  }
}
