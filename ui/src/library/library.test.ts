import { rpc } from "../backend";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LatestRequest, requestKey, type LatestOutcome } from "../session/latestRequest";
import { fastenerPart, resizeParams } from "./fastenerEdit";
import { familyId, saveFamilyParams, savedText, initialForm } from "./saveFamily";
import {
  afterSearch,
  canInsert,
  effectiveLength,
  effectiveSize,
  findingsIntent,
  fitText,
  freePartOp,
  initialChoice,
  mountParams,
  partsMode,
  readFamily,
  readPlan,
  searchParams,
  sortFindings,
  stackText,
  type Finding,
} from "./standardParts";

const family = (extra: Record<string, unknown> = {}) =>
  readFamily({
    family: "iso_4762",
    kind: "socket_head",
    sizes: ["M5", "M6", "M8"],
    lengths: [16, 20, 25],
    size: "M6",
    ...extra,
  });

describe("standard parts", () => {
  it.each([
    [["M5", "M6", "M8"], "M6"],
    [["M5", "M8"], "M5"],
    [[], ""],
  ])("with sizes %j and none chosen the size is %s", (sizes, size) => {
    expect(effectiveSize({ sizes }, "", null)).toBe(size);
  });

  it("takes the chosen size over the plan's, and the plan's over the default", () => {
    expect(effectiveSize({ sizes: ["M6"] }, "M8", "M5")).toBe("M8");
    expect(effectiveSize({ sizes: ["M6"] }, "", "M5")).toBe("M5");
  });

  it("takes a free part's length from the standard lengths: 20, else the middle one", () => {
    expect(effectiveLength(family(), null, null, "free", "M6")).toBe(20);
    expect(effectiveLength(family({ lengths: [8, 10, 12, 30] }), null, null, "free", "M6")).toBe(12);
    expect(effectiveLength(family({ default_length: 35 }), null, null, "free", "M8")).toBe(35);
    expect(effectiveLength(family(), null, 30, "holes", "M6")).toBe(30);
    expect(effectiveLength(family(), 16, 30, "holes", "M6")).toBe(16);
  });

  it.each([
    [{}, { holes: [{ name: "h", body: "b" }], seat: [] }, "holes"],
    [{ kind: "pin", mount: ["hole"] }, { holes: [{ name: "h", body: "b" }], seat: [] }, "free"],
    [{ kind: "pin", mount: ["hole"] }, { holes: [], seat: [{ name: "s", body: "b" }] }, "seat"],
    [{ source: "template" }, { holes: [{ name: "h", body: "b" }], seat: [] }, "template"],
    [{}, { holes: [], seat: [] }, "free"],
  ])("family %j with picks %j is in %s mode", (extra, picks, mode) => {
    expect(partsMode(family(extra), picks)).toBe(mode);
  });

  it("keeps the chosen family when a search still lists it, else takes the first and resets the grade", () => {
    const choice = { ...initialChoice(), size: "M8", length: 25, grade: "12.9" };
    expect(afterSearch(choice, [family({ family: "din_985" }), family()])).toEqual({});
    expect(afterSearch(choice, [family({ family: "iso_4032", sizes: ["M8"], lengths: [] })])).toEqual({
      family: "iso_4032",
      size: "M8",
      length: null,
      grade: "",
    });
  });

  it("asks the library with the limit and the level only when one is chosen", () => {
    expect(searchParams({ query: "nyloc M8", level: "all" }, "d1")).toEqual({
      query: "nyloc M8",
      limit: 40,
      doc_id: "d1",
    });
    expect(searchParams({ query: "x", level: "company" }, null)).toEqual({
      query: "x",
      limit: 40,
      levels: ["company"],
    });
  });

  it("sorts findings once each, errors first, and colours them by the worst", () => {
    const f = (level: Finding["level"], code: string): Finding => ({ level, code, message: code });
    const sorted = sortFindings([f("info", "x"), f("error", "y"), f("warning", "z"), f("error", "y")]);
    expect(sorted.map((s) => [s.level, s.code])).toEqual([
      ["error", "y"],
      ["warning", "z"],
      ["info", "x"],
    ]);
    expect(findingsIntent(sorted)).toBe("danger");
    expect(findingsIntent([f("warning", "z")])).toBe("warning");
    expect(findingsIntent([])).toBe("info");
  });

  it("inserts a free part as a standard_part feature with its length in mm", () => {
    expect(freePartOp("f-0a0b0c0d", "iso_4762", "M6", "", 20)).toEqual({
      op: "feature.create",
      feature_id: "f-0a0b0c0d",
      inputs: {
        type: "standard_part",
        part: { family: "iso_4762", size: "M6", length: "20 mm" },
        lod: "cosmetic",
      },
    });
  });

  it("inserts in holes or on a seat only with the current plan, its op and no error", () => {
    const choice = { ...initialChoice(), seat: [{ name: "f1/side[0]", body: "f1/body[0]" }] };
    const key = requestKey(rpc.library.mount, mountParams("d1", family(), choice));
    const plan = readPlan(
      key,
      { plan: { op: { op: "x" }, findings: [{ level: "warning", code: "w", message: "w" }] } },
      true,
    );
    const base = {
      inserting: false,
      family: family(),
      previewPending: false,
      mode: "seat" as const,
      plan,
      wantedKey: key,
    };
    expect(canInsert(base)).toBe(true);
    expect(canInsert({ ...base, wantedKey: key + "x" })).toBe(false);
    expect(
      canInsert({ ...base, plan: { ...plan, findings: [{ level: "error", code: "e", message: "e" }] } }),
    ).toBe(false);
    expect(canInsert({ ...base, plan: { ...plan, op: null } })).toBe(false);
    expect(canInsert({ ...base, mode: "free", plan: null })).toBe(true);
    expect(canInsert({ ...base, previewPending: true })).toBe(false);
  });

  it("tells the stack and the fit", () => {
    expect(
      stackText({
        head_washers: [{ designation: "ISO 7089 - 6" }],
        screw: { designation: "ISO 4762 M6x20" },
        nut_washers: [],
        nut: { designation: "ISO 4032 M6" },
      }),
    ).toBe("ISO 7089 - 6 + ISO 4762 M6x20 + ISO 4032 M6");
    expect(
      fitText({
        designation: "H7/g6",
        zone: { designation: "g6", lower: -12, upper: -4 },
        fit: { kind: "clearance" },
      }),
    ).toBe("H7/g6 g6 (-12 / -4 µm) clearance");
  });
});

describe("dry runs", () => {
  afterEach(() => vi.useRealTimers());

  it("sends one request for two changes within the debounce and ignores a late answer to an older one", async () => {
    vi.useFakeTimers();
    const told: LatestOutcome<string>[] = [];
    const latest = new LatestRequest<string>(200, (o) => told.push(o));
    const answers: ((a: string) => void)[] = [];
    const sent: string[] = [];
    const client = (key: string) => () => {
      sent.push(key);
      return new Promise<string>((resolve) => answers.push(resolve));
    };
    latest.want("a", client("a"));
    vi.advanceTimersByTime(100);
    latest.want("b", client("b"));
    vi.advanceTimersByTime(200);
    expect(sent).toEqual(["b"]);
    latest.want("c", client("c"));
    vi.advanceTimersByTime(200);
    expect(sent).toEqual(["b", "c"]);
    answers[1]("for c");
    answers[0]("for b");
    await vi.runAllTimersAsync();
    expect(told.filter((o) => o.status === "done")).toEqual([{ status: "done", key: "c", answer: "for c" }]);
    latest.want("c", client("c"));
    expect(sent).toEqual(["b", "c"]);
  });
});

describe("edit fastener", () => {
  const doc = {
    occurrences: [
      { id: "o1", component_id: "c1" },
      { id: "o2", component_id: "c2" },
    ],
    features: [
      {
        id: "f1",
        name: "Screw",
        component: "c1",
        inputs: { type: "standard_part", part: { family: "iso_4762", size: "M6", length: "20 mm" } },
      },
      { id: "f2", name: "A", component: "c2", inputs: { type: "standard_part", part: {} } },
      { id: "f3", name: "B", component: "c2", inputs: { type: "extrude" } },
    ],
  } as never;

  it("sends nothing while size and length are the part's, and only what changed after", () => {
    const part = fastenerPart(doc, "asm/o1");
    expect(part).toEqual({ family: "iso_4762", size: "M6", length: 20, grade: "" });
    if ("error" in part) throw new Error(part.error);
    const same = { size: "M6", length: 20, allInstances: true, holes: false };
    expect(resizeParams("d1", "asm/o1", part, same)).toBeNull();
    expect(resizeParams("d1", "asm/o1", part, { ...same, length: 25 })).toEqual({
      doc_id: "d1",
      occurrence: "asm/o1",
      length: 25,
      all_instances: true,
      holes: false,
      dry_run: true,
    });
  });

  it("refuses an occurrence whose component is not exactly one standard part", () => {
    expect(fastenerPart(doc, "o2")).toEqual({ error: "o2 is no inserted standard part." });
    expect(fastenerPart(doc, "nowhere")).toEqual({ error: "nowhere is no inserted standard part." });
  });
});

describe("save as library part", () => {
  it.each([
    ["My Bracket #2", "my_bracket_2"],
    ["###", "part"],
    ["  Clamp--Plate  ", "clamp_plate"],
  ])("makes the id of %j: %s", (name, id) => {
    expect(familyId(name)).toBe(id);
  });

  it("sends the family with the chosen tag's fields and a size only without configurations", () => {
    const component = {
      id: "c1",
      name: "Clamp",
      parameters: [{ name: "w", expression: "10 mm" }],
      hasConfigurations: false,
    };
    const form = {
      ...initialForm(component, { kind: "user", id: "ana" }),
      tag: "SPEC" as const,
      source: { url: " https://x " },
    };
    expect(saveFamilyParams("d1", component, form, true)).toEqual({
      doc_id: "d1",
      component: "c1",
      level: "document",
      family: {
        id: "clamp",
        title: "Clamp",
        standard: "",
        kind: "part",
        sources: { main: { tag: "SPEC", url: "https://x", date: "" } },
        default_source: "main",
      },
      expose: ["w"],
      size_name: "Default",
      dry_run: true,
    });
    expect(savedText("Clamp", { review: true, branch: "lib-1" })).toBe("Clamp saved for review (lib-1)");
    expect(savedText("Clamp", { path: "/lib/clamp.talvo" })).toBe(
      "Clamp saved as library part (/lib/clamp.talvo)",
    );
  });
});
