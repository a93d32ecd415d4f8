import { ExprError, MESSAGES } from "./errors";
import { tokenize, type Token } from "./lexer";
import { isFunctionName, isUnitName, PI_NAME, type FunctionName, type UnitName } from "./units";

export type BinaryOperator = "+" | "-" | "*" | "/" | "**";

/**
 * One node of the syntax tree. The tree is held in postfix order (operands before
 * the node that uses them), so evaluating it needs a value stack but no recursion,
 * however long a chain of operators the text holds.
 */
export type Instruction =
  | { kind: "num"; value: number }
  | { kind: "name"; name: string }
  | { kind: "unit"; unit: UnitName }
  | { kind: "neg" }
  | { kind: "bin"; op: BinaryOperator }
  | { kind: "call"; fn: FunctionName; argc: number };

export type Program = readonly Instruction[];

/** Nesting (parentheses, signs, powers, calls) beyond this is refused rather than risking the stack. */
export const MAX_NESTING = 256;

class Parser {
  private index = 0;
  private depth = 0;
  readonly code: Instruction[] = [];

  constructor(private readonly tokens: readonly Token[]) {}

  parse(): Program {
    this.expression();
    const leftover = this.peek();
    if (leftover) {
      const shown = leftover.kind === "number" ? String(leftover.value) : leftover.text;
      throw syntax(MESSAGES.unexpectedToken(shown, leftover.position));
    }
    return this.code;
  }

  private peek(): Token | undefined {
    return this.tokens[this.index];
  }

  private peekOp(text: string): boolean {
    const token = this.tokens[this.index];
    return token !== undefined && token.kind === "op" && token.text === text;
  }

  private expression(): void {
    this.term();
    for (;;) {
      const op = this.peekOp("+") ? "+" : this.peekOp("-") ? "-" : null;
      if (!op) return;
      this.index++;
      this.term();
      this.code.push({ kind: "bin", op });
    }
  }

  private term(): void {
    this.unary();
    for (;;) {
      const op = this.peekOp("*") ? "*" : this.peekOp("/") ? "/" : null;
      if (!op) return;
      this.index++;
      this.unary();
      this.code.push({ kind: "bin", op });
    }
  }

  // Every nested construct passes through here, so this is where depth is counted.
  private unary(): void {
    if (++this.depth > MAX_NESTING) throw syntax(MESSAGES.tooDeep);
    if (this.peekOp("-")) {
      this.index++;
      this.unary();
      this.code.push({ kind: "neg" });
    } else if (this.peekOp("+")) {
      this.index++;
      this.unary();
    } else {
      this.power();
    }
    this.depth--;
  }

  private power(): void {
    this.primary();
    if (this.peekOp("**")) {
      this.index++;
      this.unary();
      this.code.push({ kind: "bin", op: "**" });
    }
  }

  private primary(): void {
    const token = this.peek();
    if (!token) throw syntax(MESSAGES.unexpectedEnd);
    this.index++;
    if (token.kind === "number") {
      this.code.push({ kind: "num", value: token.value });
      this.optionalUnit();
      return;
    }
    if (token.kind === "name") {
      const name = token.text;
      if (isFunctionName(name)) {
        if (!this.peekOp("(")) throw syntax(MESSAGES.functionNeedsArguments(name));
        this.index++;
        const argc = this.argumentsList();
        this.code.push({ kind: "call", fn: name, argc });
        this.optionalUnit();
        return;
      }
      if (isUnitName(name)) throw syntax(MESSAGES.unitMustFollow(name));
      if (this.peekOp("(")) throw syntax(MESSAGES.unknownFunction(name));
      this.code.push({ kind: "name", name });
      if (name === PI_NAME) this.optionalUnit();
      return;
    }
    if (token.text === "(") {
      this.expression();
      this.closeParenthesis();
      this.optionalUnit();
      return;
    }
    throw syntax(MESSAGES.unexpectedToken(token.text, token.position));
  }

  private argumentsList(): number {
    if (this.peekOp(")")) {
      this.index++;
      return 0;
    }
    let argc = 0;
    for (;;) {
      this.expression();
      argc++;
      if (!this.peekOp(",")) break;
      this.index++;
    }
    this.closeParenthesis();
    return argc;
  }

  private closeParenthesis(): void {
    const token = this.peek();
    if (!token) throw syntax(MESSAGES.expectedCloseAtEnd);
    if (token.kind !== "op" || token.text !== ")") throw syntax(MESSAGES.expectedCloseAt(token.position));
    this.index++;
  }

  private optionalUnit(): void {
    const token = this.peek();
    if (token && token.kind === "name" && isUnitName(token.text)) {
      this.index++;
      this.code.push({ kind: "unit", unit: token.text });
    }
  }
}

function syntax(message: string): ExprError {
  return new ExprError("expr_syntax", message);
}

/** Tokenises and parses a text; every failure is an ExprError of code "expr_syntax". */
export function parseExpression(text: string): Program {
  const tokens = tokenize(text);
  if (tokens.length === 0) throw syntax(MESSAGES.emptyExpression);
  return new Parser(tokens).parse();
}

// Forms re-evaluate the same few texts on every keystroke and parameter tables
// re-resolve every expression, so parsed programs are kept, failures included.
const CACHE_LIMIT = 20_000;
const CACHED_TEXT_LIMIT = 1_000;
const cache = new Map<string, Program | ExprError>();

/** parseExpression with a bounded memo; a cached failure is raised as a fresh error. */
export function compile(text: string): Program {
  if (text.length > CACHED_TEXT_LIMIT) return parseExpression(text);
  let entry = cache.get(text);
  if (entry === undefined) {
    try {
      entry = parseExpression(text);
    } catch (error) {
      if (!(error instanceof ExprError)) throw error;
      entry = error;
    }
    if (cache.size >= CACHE_LIMIT) cache.clear();
    cache.set(text, entry);
  }
  if (entry instanceof ExprError) throw new ExprError(entry.code, entry.message);
  return entry;
}
