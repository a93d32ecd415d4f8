import { Script } from "node:vm";
import { describe, expect, it } from "vitest";
import { PROBE_SCRIPT, probeDocument, scriptString } from "./selfTest";

describe("self-test probe frame", () => {
  it("puts the harness address in as a string literal that cannot close the script", () => {
    const hostile = 'http://x/</script><script>parent.stolen=1</script>"+alert(1)+"';
    const doc = probeDocument(hostile);
    const inline = doc.slice(doc.indexOf("<script>") + "<script>".length, doc.lastIndexOf("</script>"));
    expect(inline).not.toMatch(/<\//);
    expect(doc.match(/<\/script>/g)).toHaveLength(1);
    expect(inline.startsWith("var U = " + scriptString(hostile) + ";")).toBe(true);
    expect(JSON.parse(scriptString(hostile))).toBe(hostile);
  });

  it("is a script the frame can run", () => {
    expect(
      () => new Script(probeDocument("http://127.0.0.1:9").match(/<script>([\s\S]*)<\/script>/)![1]),
    ).not.toThrow();
    expect(PROBE_SCRIPT).toContain("talvoSelftest");
  });
});
