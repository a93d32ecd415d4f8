// @vitest-environment jsdom
// The study browser's rows as drawn: each study's state in words beside its dot.
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mainState } from "../store";
import { mountRoot, unmountRoot } from "../base/domTesting";
import { loadOpsSchema } from "../schema";
import { setFeaHost } from "./feaApi";
import { feaState } from "./feaStore";
import { ScriptedHost } from "./scriptedHost";
import { StudyBrowser } from "./StudyBrowser";

// Studies are read with the embedded schema, which the page loads before it shows a document.
await loadOpsSchema();

let root: Root;
let container: HTMLElement;

beforeEach(() => {
  setFeaHost(new ScriptedHost().answer("fea.study_status", { jobs: [] }));
  feaState().reset();
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

describe("the study rows", () => {
  it("say each study's state next to its dot", () => {
    mainState().set({
      docId: "doc-1",
      revision: 3,
      document: {
        id: "doc-1",
        name: "Doc",
        fea_studies: [
          { id: "s1", name: "Bracket", analysis: "static" },
          { id: "s2", name: "Lid", analysis: "static" },
          { id: "s3", name: "Hinge", analysis: "static" },
        ],
      } as never,
    });
    feaState().set({
      jobs: {
        j2: { job_id: "j2", study_id: "s2", kind: "solve", status: "failed" },
        j3: { job_id: "j3", study_id: "s3", kind: "solve", status: "running" },
      },
      current: { s2: "j2", s3: "j3" },
    });
    act(() => root.render(<StudyBrowser />));
    const states = [...container.querySelectorAll("[data-study-row]")].map((row) => [
      row.getAttribute("data-study-row"),
      row.querySelector("[data-study-state]")?.textContent,
    ]);
    expect(states).toEqual([
      ["s1", "Not solved"],
      ["s2", "Failed"],
      ["s3", "Running"],
    ]);
  });
});
