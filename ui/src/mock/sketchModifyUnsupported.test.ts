import { describe, expect, it } from "vitest";
import { mockLineSketch } from "./testing";
import { breakOp, extendOp, includeOp, mirrorOp, offsetOp, textOp, trimOp } from "../sketch/modify/ops";
import { fixedScope } from "../expr/testing";

describe("modify ops the mock backend does not support", () => {
  it("end in the backend's error toast and leave the sketch as it was", async () => {
    const { sketch, pipeline, toasts } = await mockLineSketch();
    const before = await sketch();
    const commits = [
      trimOp("s1", "l", [5, 0]),
      extendOp("s1", "l", [9, 0]),
      breakOp("s1", { kind: "at", curve: "l", at: [5, 0] }),
      offsetOp("s1", ["l"], "2 mm", [5, 1], false, fixedScope()),
      mirrorOp("s1", ["a"], "l"),
      includeOp("s1", "s0", ["x"]),
      textOp("s1", { at: [0, 0], text: "Hi", size: "5 mm", angle: "" }, false),
    ];
    for (const commit of commits) {
      if (!("op" in commit)) throw new Error("expected an op");
      expect(await pipeline.applyEdit(commit.op, commit.verb)).toBe(false);
    }
    expect(toasts).toEqual(
      commits.map((c) => ["error", ("op" in c ? c.op.op : "") + " is not supported by the mock server"]),
    );
    expect(await sketch()).toEqual(before);
    expect(pipeline.undoStack).toEqual([]);
  });
});
