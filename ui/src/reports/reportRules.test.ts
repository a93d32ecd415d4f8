import { describe, expect, it } from "vitest";
import type { ReportTab } from "../tabs/reports";
import { reportFileName } from "./fileName";
import { frameMessage } from "./frameMessages";
import { applyReportChange, type ReportRecord } from "./reportChanges";
import { parseReportLink } from "./reportLinks";
import { ACTIVATION_MS, ActivationGate, watchAppInput } from "./linkGate";
import { pageLayout, pagesInView, pageWidth, stepZoom } from "./pdfLayout";

const short = (text: string) =>
  text.length > 60 ? text.slice(0, 40) + "… (" + text.length + " characters)" : text;

describe("report links", () => {
  const names = (n: number) => Array.from({ length: n }, (_, i) => "face-" + i).join(";");
  const cases: [string, object | null][] = [
    ["kelda://select/face-1;;face-2?doc=d1", { kind: "select", names: ["face-1", "face-2"], docId: "d1" }],
    ["kelda://select/face-1;;face-2?doc=d1&x=1", null],
    ["kelda://select/face-1?x=1", null],
    [
      "kelda://select/" + encodeURIComponent("Extrude 1/side[l-3]"),
      { kind: "select", names: ["Extrude 1/side[l-3]"], docId: null },
    ],
    ["kelda://select/" + names(200), { kind: "select" }],
    ["kelda://select/" + names(201), null],
    ["kelda://select/" + "a".repeat(512), { kind: "select" }],
    ["kelda://select/" + "a".repeat(513), null],
    ["kelda://select/;;", null],
    ["kelda://select/a%0Ab", null],
    ["kelda://select/%E0%A4%A", null],
    ["kelda://fea-results/st1", { kind: "feaResults", studyId: "st1", field: null, docId: null }],
    [
      "kelda://fea-results/st1/von_mises?doc=d2",
      { kind: "feaResults", studyId: "st1", field: "von_mises", docId: "d2" },
    ],
    ["kelda://fea-results/st1/von_mises/x", null],
    [
      "kelda://fea/st1/solver.nlgeom",
      {
        kind: "fea",
        studyId: "st1",
        path: "solver.nlgeom",
        link: "kelda://fea/st1/solver.nlgeom",
        docId: null,
      },
    ],
    [
      "kelda://fea/st%201?doc=d1",
      { kind: "fea", studyId: "st 1", path: null, link: "kelda://fea/st%201", docId: "d1" },
    ],
    ["kelda://fea/" + "s".repeat(257), null],
    ["kelda://fea/%00", null],
    ["kelda://doc/d-7", { kind: "doc", docId: "d-7" }],
    ["kelda://doc/d-7/x", null],
    ["kelda://doc/d-7?doc=d1", null],
    ["https://example.com/a?b=1", { kind: "url", url: "https://example.com/a?b=1" }],
    ["HTTP://Example.com", { kind: "url", url: "http://example.com/" }],
    ["https://user:password@example.com/", null],
    ["https://user@example.com/", null],
    ["javascript:alert(1)", null],
    ["mailto:a@example.com", null],
    ["file:///etc/passwd", null],
    ["https://example.com/" + "a".repeat(8200), null],
  ];
  it.each(cases.map(([href, action]) => [short(href), href, action] as const))("%s", (_, href, action) => {
    const parsed = parseReportLink(href);
    if (action === null) expect(parsed).toBeNull();
    else expect(parsed).toMatchObject(action);
  });
});

describe("frame messages", () => {
  it.each([
    [
      { talvo: 1, type: "link", href: "kelda://doc/d1" },
      { type: "link", href: "kelda://doc/d1" },
    ],
    [{ type: "link", href: "kelda://doc/d1" }, null],
    [{ talvo: "1", type: "printed" }, null],
    [
      { talvo: 1, type: "scroll", x: 0, y: 40 },
      { type: "scroll", x: 0, y: 40 },
    ],
    [{ talvo: 1, type: "scroll", x: -1, y: 40 }, null],
    [{ talvo: 1, type: "scroll", x: 0, y: Infinity }, null],
    [
      { talvo: 1, type: "key", key: "tab", shift: true },
      { type: "key", key: "tab", shift: true },
    ],
    [{ talvo: 1, type: "key", key: "q" }, null],
    [{ talvo: 1, type: "printed" }, { type: "printed" }],
    [
      { talvo: 1, type: "start", build: "7" },
      { type: "start", build: "7" },
    ],
    [
      { talvo: 1, type: "start", build: 7 },
      { type: "start", build: "" },
    ],
    ["talvo", null],
  ])("%j reads as %j", (data, message) => {
    expect(frameMessage(data)).toEqual(message);
  });
});

describe("report file names", () => {
  it.each([
    ["Q3: stress/strain", "Q3 stress strain.html"],
    ["", "Report.html"],
    [' *?"<>| ', "Report.html"],
    ["a\tb\u0001c\u0085d", "a b c d.html"],
    ["x".repeat(130), "x".repeat(120) + ".html"],
    ["y".repeat(119) + " z", "y".repeat(119) + ".html"],
    ["..", "Report.html"],
    [". .hidden notes", "hidden notes.html"],
    // 120 characters of three bytes each would be 360 bytes: cut to what fits 255 with ".html".
    ["漢".repeat(120), "漢".repeat(83) + ".html"],
  ])("%j is saved as %j", (title, name) => {
    expect(reportFileName(title, ".html")).toBe(name);
  });
});

describe("report.changed", () => {
  const tab = (id: string, revision: number, extra: Partial<ReportTab> = {}): ReportTab => ({
    id,
    title: id,
    html: "<p>" + id + "</p>",
    docId: "d1",
    revision,
    agentEdited: false,
    scroll: { x: 0, y: 10 },
    ...extra,
  });
  const record = (id: string, revision: number, html = "<p>new</p>"): ReportRecord => ({
    report_id: id,
    title: "New " + id,
    html,
    doc_id: "d1",
    session_id: "s1",
    revision,
  });
  const open = { reports: [tab("r1", 3), tab("r2", 1)], front: "r1" };

  it("ignores an older revision of an open report", () => {
    expect(applyReportChange(open, "update", record("r1", 2), false)).toBe(open);
  });

  it("updates the report in front in place, and marks one behind it as changed", () => {
    const front = applyReportChange(open, "update", record("r1", 4), false);
    expect(front.reports[0]).toMatchObject({
      html: "<p>new</p>",
      revision: 4,
      agentEdited: false,
      scroll: { y: 10 },
    });
    const hidden = applyReportChange(open, "update", record("r2", 2), false);
    expect(hidden.reports[1]).toMatchObject({ title: "New r2", agentEdited: true });
    expect(hidden.front).toBe("r1");
  });

  it.each([
    ["open", false, true],
    ["open", true, false],
    ["update", false, false],
  ])("opens a new report (%s, user busy %s) in front: %s", (event, busy, inFront) => {
    const next = applyReportChange(open, event, record("r3", 1), busy);
    expect(next.reports.map((r) => r.id)).toEqual(["r1", "r2", "r3"]);
    expect(next.front).toBe(inFront ? "r3" : "r1");
    expect(next.reports[2].agentEdited).toBe(!inFront);
  });

  it("takes closed and deleted reports off the strip and never reopens them", () => {
    expect(applyReportChange(open, "delete", record("r1", 9), false)).toEqual({
      reports: [open.reports[1]],
      front: null,
    });
    expect(applyReportChange(open, "close", record("r9", 1), false)).toBe(open);
    const noHtml = { report_id: "r3", revision: 1 };
    expect(applyReportChange(open, "open", noHtml, false)).toBe(open);
  });
});

describe("PDF layout", () => {
  it.each([
    [100, 1, 125],
    [100, -1, 80],
    [300, 1, 300],
    [50, -1, 50],
    [90, 1, 100],
  ] as const)("from %d %% one step %d is %d %%", (zoom, direction, next) => {
    expect(stepZoom(zoom, direction)).toBe(next);
  });

  it.each([
    [800, 100, 768],
    [100, 100, 200],
    [2000, 100, 900],
    [800, 125, 960],
  ])("a %d px pane at %d %% draws pages %d px wide", (pane, zoom, width) => {
    expect(pageWidth(pane, zoom)).toBe(width);
  });

  it("lays out and draws only the pages within 600 px of the visible area, however many there are", () => {
    // Pages 100 px high: tops at 16, 132, 248, … (116 px apart).
    const square = { width: 1, height: 1 };
    const layout = pageLayout(20_000, 100, () => square);
    expect([layout.tops[0], layout.tops[1], layout.total]).toEqual([16, 132, 16 + 20_000 * 116]);
    // From the top, 700 px shown: pages whose top is at most 1300 px down (tops 16 … 1292).
    expect(pagesInView(layout, 0, 700)).toEqual([0, 12]);
    // Far down: the pages from 600 px above the view to 600 px below it.
    const [from, to] = pagesInView(layout, 1_000_000, 700);
    expect(layout.tops[from] + layout.heights[from]).toBeGreaterThanOrEqual(1_000_000 - 600);
    expect(layout.tops[from - 1] + layout.heights[from - 1]).toBeLessThan(1_000_000 - 600);
    expect(layout.tops[to - 1]).toBeLessThanOrEqual(1_000_700 + 600);
    expect(layout.tops[to]).toBeGreaterThan(1_000_700 + 600);
    expect(pagesInView(layout, layout.total, 700)[1]).toBe(20_000);
    // A page of another size moves those after it.
    const wide = pageLayout(3, 100, (n) => (n === 2 ? { width: 2, height: 1 } : square));
    expect([...wide.heights, wide.total]).toEqual([100, 50, 100, 16 + 116 + 66 + 116]);
  });
});

describe("web links from reports", () => {
  const timers: (() => void)[] = [];
  const gate = (state: { isActive: boolean } | undefined) =>
    new ActivationGate(
      () => state,
      (fn) => {
        timers.push(fn);
        return timers.length as unknown as ReturnType<typeof setInterval>;
      },
      () => {},
    );

  const inFrame = { frameFocused: true, sinceAppInput: Infinity };

  it("open once per click in the frame, and ask where the web view cannot tell", () => {
    const activation = { isActive: false };
    const clicks = gate(activation);
    expect(clicks.check(inFrame)).toBe("drop");
    activation.isActive = true;
    expect([clicks.check(inFrame), clicks.check(inFrame)]).toEqual(["open", "drop"]);
    timers.forEach((t) => t());
    expect(clicks.check(inFrame)).toBe("drop");
    activation.isActive = false;
    timers.forEach((t) => t());
    activation.isActive = true;
    expect(clicks.check(inFrame)).toBe("open");
    expect(gate(undefined).check(inFrame)).toBe("ask");
  });

  it("open nothing from a click in the app, and ask while the app's click may be the activation", () => {
    const cases: [string, { frameFocused: boolean; sinceAppInput: number }, string][] = [
      ["the focus is in the app", { frameFocused: false, sinceAppInput: 10 }, "drop"],
      [
        "the focus is in the app, long after its click",
        { frameFocused: false, sinceAppInput: 60_000 },
        "drop",
      ],
      [
        "the frame took the focus right after a click in the app",
        { frameFocused: true, sinceAppInput: 200 },
        "ask",
      ],
      [
        "the frame was clicked well after the app",
        { frameFocused: true, sinceAppInput: ACTIVATION_MS },
        "open",
      ],
    ];
    for (const [what, source, answer] of cases)
      expect([what, gate({ isActive: true }).check(source)]).toEqual([what, answer]);
    expect(gate(undefined).check({ frameFocused: false, sinceAppInput: Infinity })).toBe("drop");
  });

  it("note the page's own input", () => {
    const target = new EventTarget() as unknown as Window;
    let now = 1000;
    const since = watchAppInput(target, () => now);
    expect(since()).toBe(Infinity);
    target.dispatchEvent(new Event("pointerdown"));
    now = 1250;
    expect(since()).toBe(250);
  });
});
