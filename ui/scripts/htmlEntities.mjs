// Writes src/markdown/htmlEntities.json: every named character reference HTML
// knows (the names that end in ";"), with the text each stands for. Markdown
// takes all of them. The names come from the HTML decoder that the test
// environment already installs: its table is walked character by character,
// and each name it ends is decoded by the same decoder.
// Run with: node scripts/htmlEntities.mjs
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { BinTrieFlags, decodeHTMLStrict, determineBranch, htmlDecodeTree } from "entities/decode";

const names = [];
const walk = (node, name) => {
  const current = htmlDecodeTree[node];
  const valueLength = (current & BinTrieFlags.VALUE_LENGTH) >> 14;
  for (let c = 0x21; c < 0x7f; c++) {
    const next = determineBranch(htmlDecodeTree, current, node + Math.max(1, valueLength), c);
    if (next < 0) continue;
    const longer = name + String.fromCharCode(c);
    if (c === 0x3b) {
      if ((htmlDecodeTree[next] & BinTrieFlags.VALUE_LENGTH) !== 0) names.push(longer.slice(0, -1));
    } else walk(next, longer);
  }
};
walk(0, "");

const table = {};
for (const name of names.sort()) {
  const text = decodeHTMLStrict(`&${name};`);
  if (text === `&${name};`) throw new Error(`the decoder does not decode its own name ${name}`);
  table[name] = text;
}
const out = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "markdown", "htmlEntities.json");
writeFileSync(out, JSON.stringify(table, null, 2) + "\n");
console.log(`${names.length} names written to ${out}`);
