import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { describe, expect, it, vi } from "vitest";
import { call, method, readRecord, takes } from "./contract";
import { allMethods, rpc } from "./methods";

const SRC = join(__dirname, "..");

/** Where wire names may stand: the table itself and the two servers that answer it. */
const SERVERS = [/^backend\//, /^mock\//, /^session\/scriptedBackend\.ts$/];

const WIRE_NAME = /^[a-z_]+\.[a-z_.]+$/;
/** Functions that carry a call or name one for a request's key. */
const CARRIERS = /request|call|^ask$|^subscribe$|^useToolLoad$|^useRoutingReport$/i;

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

function calleeName(node: ts.CallExpression): string {
  const callee = node.expression;
  if (ts.isIdentifier(callee)) return callee.text;
  if (ts.isPropertyAccessExpression(callee)) return callee.name.text;
  return "";
}

/** The wire name a method argument spells: a literal, or the literal that starts a text built from it. */
function spelled(node: ts.Expression): string | null {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return node.text;
  if (ts.isTemplateExpression(node)) return node.head.text;
  if (ts.isBinaryExpression(node) && node.operatorToken.kind === ts.SyntaxKind.PlusToken)
    return spelled(node.left);
  if (ts.isConditionalExpression(node)) return spelled(node.whenTrue) ?? spelled(node.whenFalse);
  if (ts.isParenthesizedExpression(node)) return spelled(node.expression);
  return null;
}

const isWireName = (text: string | null) =>
  text !== null && (WIRE_NAME.test(text) || /^[a-z_]+\.$/.test(text));

/** Each place in a file that names a backend method by its wire name. */
function wireNames(file: string, names: ReadonlySet<string>): string[] {
  const source = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true);
  const found: string[] = [];
  const at = (node: ts.Node, text: string) =>
    found.push(text + " at line " + (source.getLineAndCharacterOfPosition(node.getStart()).line + 1));
  const visit = (node: ts.Node) => {
    if (ts.isCallExpression(node) && CARRIERS.test(calleeName(node)))
      for (const argument of node.arguments) {
        const text = spelled(argument);
        if (isWireName(text)) at(argument, text!);
      }
    // A method held as data, in a type or a `method` member. (Command ids, dialog keys and
    // operation names share the spelling of some methods, so other places are not read.)
    if ((ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) && names.has(node.text)) {
      const parent = node.parent;
      const held =
        ts.isLiteralTypeNode(parent) ||
        (ts.isPropertyAssignment(parent) && /^(method|via)$/.test(parent.name.getText(source))) ||
        (ts.isVariableDeclaration(parent) && /method/i.test(parent.name.getText(source)));
      if (held) at(node, node.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

describe("the backend contract", () => {
  it("keys every method by its wire name's family and member", () => {
    for (const [family, members] of Object.entries(rpc))
      for (const [member, m] of Object.entries(members)) expect(m.name).toBe(family + "." + member);
  });

  it("sends the params without the members not given and reads the answer", async () => {
    const request = vi.fn(async () => ["not", "a", "record"]);
    const m = method("x.y", takes<{ a: number; b?: string }>(), readRecord, 5_000);
    await expect(call({ request }, m, { a: 1, b: undefined })).resolves.toEqual({});
    expect(request).toHaveBeenCalledWith("x.y", { a: 1 }, 5_000);
    await call({ request }, m, { a: 2 }, 9);
    expect(request).toHaveBeenLastCalledWith("x.y", { a: 2 }, 9);
  });

  it("is the only place that names a method by its wire name", () => {
    const names = new Set(allMethods().map((m) => m.name));
    const offenders: Record<string, string[]> = {};
    for (const file of sources(SRC)) {
      const path = relative(SRC, file).replaceAll("\\", "/");
      if (SERVERS.some((s) => s.test(path))) continue;
      const found = wireNames(file, names);
      if (found.length > 0) offenders[path] = found;
    }
    expect(offenders).toEqual({});
  });
});
