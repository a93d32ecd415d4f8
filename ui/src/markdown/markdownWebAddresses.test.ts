import { describe, expect, it } from "vitest";
import { WebAddresses } from "./markdownWebAddresses";

const fill = (unit: string, size: number) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

/** Finds the addresses of a text as the inline parser does, on from each; the characters read and the addresses found. */
function readAll(text: string): { reads: number; found: number } {
  const addresses = new WebAddresses(text);
  let found = 0;
  for (let at = addresses.nextStart(0); at < text.length;) {
    const address = addresses.at(at);
    if (address) found++;
    at = addresses.nextStart(address ? address.end : at + 1);
  }
  return { reads: addresses.reads, found };
}

// Would-be addresses over one run without a blank: starts that share a domain, a path, a trail of
// punctuation or a study link, each of which a careless reading reads again for every start.
const SHAPES: Record<string, (size: number) => string> = {
  "an address and a run of marks": (size) => "https://a.b/" + fill("_*~", size - 12),
  "an address and its marks, repeated": (size) => fill("https://a.b/_*~", size),
  "www. repeated": (size) => fill("www.", size),
  "domains with underscores in their last parts": (size) => fill("(www.a_b_", size),
  "starts inside one long domain": (size) => fill("_www.a_", size),
  "starts before one long trail of full stops": (size) => fill("(www.a_/", size / 2) + fill(".", size / 2),
  "schemes without a domain": (size) => fill("(http://", size),
  "schemes inside a domain": (size) => fill("_https://a_", size),
  "starts inside study links": (size) => fill("kelda://fea/(www.a", size),
  "entity-like endings": (size) => fill("(www.a&b;", size),
  "closing parentheses": (size) => "www.a.b/" + fill(")", size - 8),
};

describe("web addresses over long runs", () => {
  it.each(Object.keys(SHAPES))("reads %s at most a few times per character", (name) => {
    const size = 100_000;
    const { reads } = readAll(SHAPES[name](size));
    expect(reads).toBeLessThanOrEqual(5 * size);
  });

  it("finds the addresses of a long run", () => {
    expect(readAll(SHAPES["an address and a run of marks"](1000)).found).toBe(1);
    expect(readAll(fill("www.a.b ", 8000)).found).toBe(1000);
  });
});
