// The shape read from a message before it is parsed, against the parsed value
// itself on random JSON texts with every character that could mislead a scan.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { loadSource } from "../testkit/source.mjs";

const { jsonShape, MAX_JSON_DEPTH } = await loadSource("jsonShape");

function depthOf(value) {
  if (typeof value !== "object" || value === null) return 0;
  return 1 + Math.max(0, ...Object.values(value).map(depthOf));
}

/** The shape of a text as the parser sees it. */
function reference(text) {
  const value = JSON.parse(text);
  return { depth: depthOf(value), entries: Array.isArray(value) ? value.length : 1 };
}

// A fixed seed: a failure names the case that shows it.
let seed = 20261214;
const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
const pick = (list) => list[Math.floor(random() * list.length)];
const PIECES = ['"', "\\", "[", "]", "{", "}", ",", ":", " ", "a", "é", "\u2028", "\n", "\\\\", '\\"', "𝔸"];

function randomValue(depth) {
  const kind = depth <= 0 ? Math.floor(random() * 4) : Math.floor(random() * 6);
  switch (kind) {
    case 0:
      return Array.from({ length: Math.floor(random() * 6) }, () => pick(PIECES)).join("");
    case 1:
      return Math.floor(random() * 1000) - 500;
    case 2:
      return pick([true, false]);
    case 3:
      return null;
    case 4:
      return Array.from({ length: Math.floor(random() * 4) }, () => randomValue(depth - 1));
    default:
      return Object.fromEntries(
        Array.from({ length: Math.floor(random() * 4) }, (_, i) => [
          pick(PIECES) + i,
          randomValue(depth - 1),
        ]),
      );
  }
}

describe("JSON shape", () => {
  it("agrees with the parsed value on random texts", () => {
    for (let n = 0; n < 3000; n++) {
      const text = JSON.stringify(randomValue(Math.floor(random() * 9)), null, pick([0, 1, "\t"]));
      const padded = pick(["", " ", "\n\t "]) + text + pick(["", " \n"]);
      assert.deepEqual(jsonShape(padded), reference(padded), padded);
    }
  });

  for (const [text, shape] of [
    ["[]", { depth: 1, entries: 0 }],
    [" [ \n ] ", { depth: 1, entries: 0 }],
    ['[{"a":[1,2,3]},"x,y"]', { depth: 3, entries: 2 }],
    ['"[[[,]]]"', { depth: 0, entries: 1 }],
    ['["\\\\",["\\\\\\"]"]]', { depth: 2, entries: 2 }],
    ["", { depth: 0, entries: 1 }],
  ])
    it(`reads ${JSON.stringify(text)}`, () => assert.deepEqual(jsonShape(text), shape));

  it("stops one level past the limit", () => {
    const deep = "[".repeat(100_000) + "]".repeat(100_000);
    assert.equal(jsonShape(deep).depth, MAX_JSON_DEPTH + 1);
    const atLimit = "[".repeat(MAX_JSON_DEPTH) + "]".repeat(MAX_JSON_DEPTH);
    assert.equal(jsonShape(atLimit).depth, MAX_JSON_DEPTH);
  });
});
