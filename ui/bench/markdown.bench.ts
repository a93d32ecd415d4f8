// The page's Markdown parser alone over the hostile texts and the would-be web addresses
// at 1 MB each (time linear in the length; aim: each under 1 s), and a 100 KB message
// streamed in 2,000 pieces, parsed incrementally as the assistant's messages are.
// markdown.browser.mjs measures the hostile texts shown in the Notes panel.
// Run with: npx vitest bench --run bench/markdown.bench.ts
import { bench, describe } from "vitest";
import { parseMarkdown } from "../src/markdown/markdownBlocks";
import { IncrementalMarkdown } from "../src/markdown/markdownStream";
import { ADDRESS_INPUTS, HOSTILE_INPUTS } from "./markdownInputs";

describe("parse 1 MB", () => {
  for (const [name, make] of Object.entries(HOSTILE_INPUTS)) {
    const text = make(1_000_000);
    bench(name, () => void parseMarkdown(text), { iterations: 3, time: 0 });
  }
});

describe("parse 1 MB of would-be web addresses", () => {
  for (const [name, make] of Object.entries(ADDRESS_INPUTS)) {
    const text = make(1_000_000);
    bench(name, () => void parseMarkdown(text), { iterations: 3, time: 0 });
  }
});

describe("stream 100 KB in 2,000 pieces", () => {
  const message = HOSTILE_INPUTS.prose(100_000);
  const step = message.length / 2000;
  bench(
    "incremental",
    () => {
      const stream = new IncrementalMarkdown();
      for (let end = step; end <= message.length; end += step)
        stream.parse(message.slice(0, Math.round(end)));
    },
    { iterations: 3, time: 0 },
  );
});
