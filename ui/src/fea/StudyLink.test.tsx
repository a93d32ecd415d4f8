// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { studyLinkOpener } from "../registry/ports";
import type { Document } from "../schema";
import { mainState, resetMainStore } from "../store";
import { LINK_TEXTS, resolveStudyLink } from "./links";
import { STUDY_LINK_TEST_ID, StudyLink } from "./StudyLink";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => resetMainStore());

function draw(href: string): { link: HTMLElement; done(): void } {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(<StudyLink href={href}>label</StudyLink>));
  return {
    link: container.querySelector(`[data-testid="${STUDY_LINK_TEST_ID}"]`)!,
    done: () => act(() => root.unmount()),
  };
}

describe("study link in a message", () => {
  it("explains itself, opens only a setting of a study in the document, and follows the document", () => {
    const opened: string[] = [];
    const stop = studyLinkOpener.fill((link) => void opened.push(link));
    const { link, done } = draw("kelda://fea/st1/solver.nlgeom");
    try {
      expect(STUDY_LINK_TEST_ID).toBe("fea-chat-link");
      expect(link.getAttribute("aria-disabled")).toBe("true");
      expect(link.title).toBe(LINK_TEXTS.unknownStudy);
      expect(LINK_TEXTS.unknownStudy).toBe(
        "The study is not in the document (on the assistant's branch: accept it first)",
      );
      act(() => link.click());
      expect(opened).toEqual([]);

      act(() =>
        mainState().set({
          document: {
            schema_version: 1,
            id: "d1",
            fea_studies: [{ id: "st1", analysis: "static" }],
          } as Document,
        }),
      );
      expect(link.getAttribute("aria-disabled")).toBe(null);
      expect(link.title).toBe("Open in the FEA study");
      act(() => link.click());
      expect(opened).toEqual(["kelda://fea/st1/solver.nlgeom"]);
    } finally {
      done();
      stop();
    }
    mainState().set({
      document: { schema_version: 1, id: "d1", fea_studies: [{ id: "st1", analysis: "static" }] } as Document,
    });
    const other = draw("kelda://fea/st1/foo");
    expect(other.link.title).toBe("Not a setting of the study");
    other.done();
  });
});

describe("study setting paths", () => {
  const studies = [
    { id: "st1", analysis: "static" },
    { id: "cf", analysis: "cfd" },
  ];
  it.each([
    ["kelda://fea/cf/cfd.x", { kind: "study", tab: "flow" }],
    ["kelda://fea/st1/topology.threshold", { kind: "study", tab: "solution" }],
    ["kelda://fea/st1/solver.nlgeom.a", { kind: "study", tab: "model" }],
    ["kelda://fea/st1/solver.nlgeometry", { kind: "study", tab: "solution" }],
    ["kelda://fea/st1/mesh.size", { kind: "mesh" }],
    ["kelda://fea/st1", { kind: "study" }],
  ])("%s opens %j", (link, target) => {
    expect(resolveStudyLink(link, studies).target).toMatchObject(target);
  });
});
