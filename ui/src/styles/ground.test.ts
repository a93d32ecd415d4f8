// The page starts dark; until its style sheets arrive, the desktop window, the web view and the
// document show the dark theme's ground, so no white flashes at start.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const read = (path: string) => readFileSync(new URL(path, import.meta.url), "utf8");

describe("the ground before the first paint", () => {
  const tokens = read("./tokens.css");
  const darkGround = tokens.slice(tokens.indexOf(".dark {")).match(/--q-bg:\s*(#[0-9a-f]{6})/)?.[1];

  it("is the dark theme's, which the page starts with", () => {
    expect(darkGround).toMatch(/^#[0-9a-f]{6}$/);
    expect(read("../../index.html")).toMatch(/<html[^>]* class="dark"/);
  });

  it.each([
    ["the document", () => read("../../index.html").match(/html\s*{\s*background:\s*(#[0-9a-f]{6})/)?.[1]],
    [
      "the desktop window",
      () =>
        (JSON.parse(read("../../../shell/talvo.conf.json")) as { window: { backgroundColor?: string } })
          .window.backgroundColor,
    ],
  ])("%s shows it", (_, ground) => {
    expect(ground()?.toLowerCase()).toBe(darkGround);
  });
});
