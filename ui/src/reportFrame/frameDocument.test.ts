// @vitest-environment jsdom
import { Script } from "node:vm";
import { beforeAll, describe, expect, it } from "vitest";
import { CHART_ERRORS, CHART_SCRIPT } from "./chartScript";
import { FRAME_CSP, frameDocument, scriptText } from "./frameDocument";
import { frameColours, pageColourVars } from "./theme";

describe("frame document", () => {
  it("allows inline scripts and styles and data or blob images, and reaches nothing", () => {
    const doc = frameDocument("<p>x</p>");
    expect(doc).toContain('<meta http-equiv="Content-Security-Policy" content="' + FRAME_CSP + '">');
    for (const directive of [
      "default-src",
      "connect-src",
      "frame-src",
      "worker-src",
      "object-src",
      "form-action",
      "base-uri",
    ])
      expect(FRAME_CSP).toContain(directive + " 'none'");
    expect(FRAME_CSP).toContain("img-src data: blob:");
    expect(FRAME_CSP).toContain("font-src data:");
    expect(doc).toContain('<meta name="referrer" content="no-referrer">');
    expect(doc.indexOf("Content-Security-Policy")).toBeLessThan(doc.indexOf("<script>"));
  });

  it("escapes the title and keeps the report's HTML as the body", () => {
    const doc = frameDocument("<h1>Q3</h1>", { title: '</title><script>alert("x")</script>' });
    expect(doc).toContain("<title>&lt;/title&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</title>");
    expect(doc).toContain("<body><h1>Q3</h1></body>");
  });

  it("cannot close its own script element early", () => {
    expect(scriptText('a = "</script><b>"; b = "</SCRIPT >"')).toBe(
      'a = "<\\/script><b>"; b = "<\\/SCRIPT >"',
    );
    const doc = frameDocument("");
    const head = doc.slice(0, doc.indexOf("</head>"));
    expect(head.match(/<\/script/gi)).toHaveLength(1);
  });

  it("defines the start position, mode and build before the frame script", () => {
    const doc = frameDocument("", { scroll: { x: 0, y: 120 }, mode: "print", build: "12" });
    expect(doc).toContain(
      'var TALVO_START = {"x":0,"y":120};\nvar TALVO_MODE = "print";\nvar TALVO_BUILD = "12";',
    );
    expect(frameDocument("", { scroll: { x: -5, y: Number.NaN } })).toContain('{"x":0,"y":0}');
  });

  it.each([
    ["red;}", "#ffffff"],
    ["url(x)}body{", "#ffffff"],
    ["rgb(1, 2, 3)", "rgb(1, 2, 3)"],
    ["#0a0b0c", "#0a0b0c"],
    ["color-mix(in srgb, #fff 50%, #000)", "color-mix(in srgb, #fff 50%, #000)"],
  ])("takes the override %s for bg as %s", (value, used) => {
    expect(frameColours("light", { bg: value }).bg).toBe(used);
    expect(frameDocument("", { vars: { bg: value } })).toContain("--bg:" + used + ";");
  });

  it("reads the page's colour variables where they are set", () => {
    const vars = pageColourVars((name) => (name === "--q-signal" ? " #123456 " : ""));
    expect(vars).toEqual({ signal: "#123456" });
    expect(frameColours("dark", vars)).toMatchObject({ signal: "#123456", bg: "#111827" });
  });
});

interface ChartApi {
  draw(element: Element, spec: unknown): void;
  drawAll(): void;
  niceTicks(lo: number, hi: number, n: number): { lo: number; hi: number; step: number; ticks: number[] };
  label(v: number): string;
}

let chart: ChartApi;
beforeAll(() => {
  chart = new Script(CHART_SCRIPT + ";TALVO_CHART").runInThisContext() as ChartApi;
});

describe("chart axes", () => {
  it.each([
    [0, 10, 5, [0, 2, 4, 6, 8, 10]],
    [0, 1, 5, [0, 0.2, 0.4, 0.6, 0.8, 1]],
    [-3, 47, 5, [0, 10, 20, 30, 40]],
    [0.13, 0.91, 6, [0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9]],
    [5, 5, 5, [4, 4.5, 5, 5.5, 6]],
    [0, 100, 6, [0, 20, 40, 60, 80, 100]],
    [0, 30, 5, [0, 5, 10, 15, 20, 25, 30]],
  ])("ticks of %d … %d in %d steps are %j", (lo, hi, n, ticks) => {
    expect(chart.niceTicks(lo, hi, n).ticks).toEqual(ticks);
  });

  it.each([
    [0, "0"],
    [1234.5678, "1235"],
    [0.5, "0.5"],
    [12345, "12350"],
    [99999, "100000"],
    [100000, "1.0e+5"],
    [-250000, "-2.5e+5"],
    [0.001, "0.001"],
    [0.0004, "4.0e-4"],
    [0.1 + 0.2, "0.3"],
  ])("labels %d as %s", (value, text) => {
    expect(chart.label(value)).toBe(text);
  });
});

describe("charts", () => {
  const drawn = (spec: unknown) => {
    const element = document.createElement("div");
    element.className = "chart";
    chart.draw(element, spec);
    return element;
  };

  it("draws one unnamed line series as one 640 × 300 SVG without a legend", () => {
    const element = drawn({ type: "line", series: [{ y: [1, 4, 2, 5, 3] }] });
    const svgs = element.querySelectorAll("svg");
    expect(svgs).toHaveLength(1);
    expect([svgs[0].getAttribute("width"), svgs[0].getAttribute("height")]).toEqual(["640", "300"]);
    expect(element.querySelectorAll("polyline")).toHaveLength(1);
    expect(element.querySelectorAll("circle")).toHaveLength(5);
    expect(element.querySelector(".legend")).toBeNull();
  });

  it("names unnamed series in a legend once there are two", () => {
    const element = drawn({ series: [{ y: [1, 2] }, { name: "stress", y: [2, 1] }] });
    expect([...element.querySelectorAll(".legend span")].map((s) => s.textContent)).toEqual([
      "series 1",
      "stress",
    ]);
  });

  it("starts bars at zero, also below it", () => {
    const element = drawn({ type: "bar", x: ["a", "b"], series: [{ y: [-2, 4] }] });
    const bars = [...element.querySelectorAll("rect")];
    expect(bars).toHaveLength(2);
    const base = (r: Element) => Number(r.getAttribute("y"));
    const end = (r: Element) => base(r) + Number(r.getAttribute("height"));
    // The negative bar hangs from the zero line, the positive one stands on it.
    expect(base(bars[0])).toBeCloseTo(end(bars[1]));
    expect(bars.every((r) => r.getAttribute("rx") === "2")).toBe(true);
  });

  it("says what is wrong instead of drawing", () => {
    expect(drawn({ series: [] }).textContent).toBe(CHART_ERRORS.noSeries);
    expect(drawn(null).className).toContain("chart-error");
    document.body.innerHTML = '<div class="chart" data-chart="{bad"></div>';
    chart.drawAll();
    expect(document.querySelector(".chart")!.textContent).toBe(CHART_ERRORS.badJson);
    expect(document.querySelector(".chart")!.className).toContain("chart-error");
  });
});
