import { Script } from "node:vm";
import { describe, expect, it } from "vitest";
import { FRAME_CSP } from "../reportFrame/frameDocument";
import { PROBE_SCRIPT, probeDocument, scriptString } from "./selfTest";

/** The body's inline script: the probe. */
const probeScript = (doc: string) => {
  const body = doc.slice(doc.indexOf("<body>"));
  return body.slice(body.indexOf("<script>") + "<script>".length, body.lastIndexOf("</script>"));
};

describe("self-test probe frame", () => {
  it("is a report frame document, under the frames' policy", () => {
    expect(probeDocument("http://127.0.0.1:9")).toContain(FRAME_CSP);
  });

  it("puts the harness address in as a string literal that cannot close the script", () => {
    const hostile = 'http://x/</script><script>parent.stolen=1</script>"+alert(1)+"';
    const doc = probeDocument(hostile);
    const inline = probeScript(doc);
    expect(inline).not.toMatch(/<\//);
    // The frame's own script in the head and the probe in the body; no third.
    expect(doc.match(/<\/script>/g)).toHaveLength(2);
    expect(inline.startsWith("var U = " + scriptString(hostile) + ";")).toBe(true);
    expect(JSON.parse(scriptString(hostile))).toBe(hostile);
  });

  it("is a script the frame can run", () => {
    expect(() => new Script(probeScript(probeDocument("http://127.0.0.1:9")))).not.toThrow();
    expect(PROBE_SCRIPT).toContain("talvoSelftest");
  });
});
