import { describe, expect, it } from "vitest";
import { isExternalUrl } from "./externalLinks";

describe("external links", () => {
  it.each([
    ["https://example.org", true],
    ["HTTP://example.org", true],
    ["  https://x", true],
    ["mailto:a@b", false],
    ["/about", false],
    ["#top", false],
    ["javascript:alert(1)", false],
    [null, false],
  ])("%s external: %s", (href, expected) => {
    expect(isExternalUrl(href)).toBe(expected);
  });
});
