import { describe, expect, it } from "vitest";
import { bandMarks, mapAxisTitle, mapValue, pointTitle, tightenText } from "./rangeView";

describe("a variable's band bar", () => {
  const band = {
    feasible: [2, 12],
    points: [
      { value: 0, state: "ok" },
      { value: 5, state: "failed", error: "fillet fails" },
      { value: 7.5, state: "lost", topology: "two faces merge", moved: ["Face 3", "Edge 1"] },
      { value: 10 + 1e-12, state: "ok" },
      { value: 11, state: "ok" },
    ],
    topology: [
      { value: 7.5, text: "two faces merge" },
      { value: -1, text: "outside" },
    ],
  };

  it("places the points and topology changes inside the bounds, the feasible range clipped", () => {
    const marks = bandMarks(band, 0, 10, "mm");
    expect(marks.ticks).toEqual([
      { left: 0, state: "ok", title: "0 mm: regenerates" },
      { left: 50, state: "failed", title: "5 mm: fillet fails" },
      {
        left: 75,
        state: "lost",
        title: "7.5 mm: study reference lost · topology two faces merge · moved Face 3, Edge 1",
      },
      { left: 100, state: "ok", title: "10 mm: regenerates" },
    ]);
    expect(marks.topology).toEqual([{ left: 75, title: "7.5 mm: two faces merge" }]);
    expect(marks.feasible).toEqual([20, 100]);
  });

  it.each([
    ["overlapping", [-5, 0], [0, 0]],
    ["beside the bounds", [10.5, 20], null],
    ["absent", undefined, null],
  ])("a feasible range %s", (_name, feasible, bar) => {
    expect(bandMarks({ feasible }, 0, 10, "").feasible).toEqual(bar);
  });

  it("names the topology change of a point without its own text", () => {
    expect(pointTitle({ value: 2, state: "ok", topology: true }, "")).toBe(
      "2: regenerates · topology topology changes",
    );
  });
});

describe("the feasibility map's axes and tightening", () => {
  const map = { units: { t: "mm" }, choices: { "[configuration]": ["Short", "Long"] } };
  it.each([
    ["t", 12.3456789, "12.346"],
    ["[configuration]", 1, "Long"],
    ["[configuration]", 5, "5"],
  ])("%s at %s reads %s", (name, value, text) => {
    expect(mapValue(map, name, value)).toBe(text);
  });

  it("titles an axis with its unit and tightens with the variable's unit", () => {
    expect(mapAxisTitle(map, "t", "t")).toBe("t (mm)");
    expect(mapAxisTitle(map, "[configuration]", "configuration")).toBe("configuration");
    expect(tightenText(1.5, 7.25, "mm")).toBe("Tighten to 1.5 – 7.25 mm");
    expect(tightenText(1, 3, "")).toBe("Tighten to 1 – 3");
  });
});
