// Reports and PDF tabs in mock mode (the mock offers no reports, so tabs are
// opened through the test hook's reports store): the sandbox, charts, keys from
// hidden reports, a report that reloads itself, HTML export, and the PDF viewer.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { Frame, Page } from "playwright-core";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have; a report's
// blocked fetch is logged by the browser as a policy violation.
const suite = pageSuite([/status of 404/, /Content Security Policy/]);

const ready = `${HOOK}?.tabs.getState().tabs.length === 1`;

interface NewTab {
  id: string;
  title: string;
  html?: string;
}

function openReport(page: Page, tab: NewTab, background = false): Promise<void> {
  const report = { html: "", docId: null, revision: 1, ...tab };
  return page.evaluate(`${HOOK}.reports.getState().open(${JSON.stringify(report)}, ${background})`);
}

async function frameOf(page: Page, id: string): Promise<Frame> {
  const handle = await page.waitForSelector(`[data-report="${id}"] iframe`, { state: "attached" });
  const frame = await handle.contentFrame();
  if (!frame) throw new Error("no frame for " + id);
  return frame;
}

/** A small valid PDF with one line of text per page. */
function makePdf(pageCount: number): number[] {
  const objects: string[] = [];
  const kids: number[] = [];
  const font = 3 + pageCount * 2;
  for (let i = 0; i < pageCount; i++) {
    const id = 3 + i * 2;
    kids.push(id);
    const content = `BT /F1 36 Tf 72 700 Td (Page ${i + 1}) Tj ET`;
    objects[id] =
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents ${id + 1} 0 R ` +
      `/Resources << /Font << /F1 ${font} 0 R >> >> >>`;
    objects[id + 1] = `<< /Length ${content.length} >>\nstream\n${content}\nendstream`;
  }
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = `<< /Type /Pages /Kids [${kids.map((k) => k + " 0 R").join(" ")}] /Count ${pageCount} >>`;
  objects[font] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  for (let id = 1; id < objects.length; id++) {
    offsets[id] = out.length;
    out += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id++) out += String(offsets[id]).padStart(10, "0") + " 00000 n \n";
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return [...Buffer.from(out, "latin1")];
}

function showPdf(page: Page, id: string, bytes: number[]): Promise<void> {
  const file = JSON.stringify({ id, title: id + ".pdf", fileName: id + ".pdf", docId: null });
  return page.evaluate(
    `${HOOK}.reports.getState().showPdf({ ...${file}, bytes: new Uint8Array(${JSON.stringify(bytes)}) })`,
  );
}

const PROBE = `<p id="probe"></p><script>
  var out = [];
  try { out.push(typeof parent.document.body); } catch (e) { out.push("parent: " + e.name); }
  try { localStorage.getItem("k"); out.push("storage"); } catch (e) { out.push("storage: " + e.name); }
  document.getElementById("probe").textContent = out.join(" / ");
  fetch("https://example.com/x").then(
    function () { document.body.dataset.fetch = "loaded"; },
    function () { document.body.dataset.fetch = "rejected"; });
</script>`;

const CHARTS =
  `<div class="chart" id="line" data-chart='{"type":"line","x":[0,1,2,3,4],"series":[{"y":[1,4,2,5,3]}],"xlabel":"step","ylabel":"MPa"}'></div>` +
  `<div class="chart" id="bad" data-chart="{bad"></div>`;

describe("report tabs", () => {
  it("run the report's script in a sandbox that reaches neither the page, storage nor the network", async () => {
    const run = await suite.open("/?mock=1", ready);
    await openReport(run.page, { id: "r1", title: "Q3 report", html: "<h1>Q3 report</h1>" + PROBE + CHARTS });
    const iframe = run.page.locator('[data-report="r1"] iframe');
    expect(await iframe.getAttribute("sandbox")).toBe("allow-scripts");
    expect(await iframe.getAttribute("referrerpolicy")).toBe("no-referrer");
    const frame = await frameOf(run.page, "r1");
    await frame.waitForFunction(() => document.body.dataset.fetch !== undefined);
    expect(await frame.evaluate(() => document.getElementById("probe")!.textContent)).toBe(
      "parent: SecurityError / storage: SecurityError",
    );
    expect(await frame.evaluate(() => document.body.dataset.fetch)).toBe("rejected");
    const line = await frame.evaluate(() => {
      const chart = document.getElementById("line")!;
      const svgs = chart.querySelectorAll("svg");
      return {
        svgs: svgs.length,
        size: svgs[0]?.getAttribute("width") + "x" + svgs[0]?.getAttribute("height"),
        legend: chart.querySelector(".legend") !== null,
      };
    });
    expect(line).toEqual({ svgs: 1, size: "640x300", legend: false });
    expect(await frame.evaluate(() => document.getElementById("bad")!.textContent)).toBe(
      "chart: bad data-chart JSON",
    );
    await run.page.screenshot({ path: ARTIFACTS + "/report-tab.png" });
  });

  it('take "w" only from the report in front', async () => {
    const run = await suite.open("/?mock=1", ready);
    await openReport(run.page, { id: "r1", title: "One", html: "<p>one</p>" });
    await openReport(run.page, { id: "r2", title: "Two", html: "<p>two</p>" });
    const hidden = await frameOf(run.page, "r1");
    const front = await frameOf(run.page, "r2");
    await hidden.waitForFunction(() => document.readyState === "complete");
    await hidden.evaluate(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "w", ctrlKey: true }));
      // Scroll messages count from hidden reports too: once it is remembered, the key was heard before it.
      parent.postMessage({ talvo: 1, type: "scroll", x: 0, y: 40 }, "*");
    });
    await run.until(
      `${HOOK}.reports.getState().reports.find((r) => r.id === "r1")?.scroll.y === 40`,
      "the hidden report's scroll",
    );
    expect(await run.page.evaluate(`${HOOK}.reports.getState().reports.map((r) => r.id)`)).toEqual([
      "r1",
      "r2",
    ]);
    await front.waitForFunction(() => document.readyState === "complete");
    await front.evaluate(() =>
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "w", ctrlKey: true })),
    );
    await run.until(`${HOOK}.reports.getState().reports.length === 1`, "the front report closed");
  });

  it("stop a report that reloads itself", async () => {
    const run = await suite.open("/?mock=1", ready);
    await openReport(run.page, {
      id: "r1",
      title: "Loop",
      html: "<p>again</p><script>location.reload()</script>",
    });
    await run.page.getByText("The report tried to reload or leave its page, so it was stopped.").waitFor();
    // The placeholder is a new frame, whose document may still be on its way.
    const frame = await frameOf(run.page, "r1");
    await frame.waitForFunction(`document.title === "stopped"`, undefined, { timeout: 50_000, polling: 50 });
    expect(await frame.title()).toBe("stopped");
  });

  it("export as HTML under the title's file name, with the frames' policy", async () => {
    const run = await suite.open("/?mock=1", ready);
    await openReport(run.page, { id: "r1", title: "Q3: stress/strain", html: "<h1>Q3</h1>" });
    await run.page.getByRole("tab", { name: /Q3: stress\/strain/ }).click({ button: "right" });
    const download = run.page.waitForEvent("download");
    await run.page.getByRole("menuitem", { name: "Export as HTML…" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe("Q3 stress strain.html");
    const text = readFileSync((await file.path())!, "utf8");
    expect(text).toContain('<meta http-equiv="Content-Security-Policy" content="default-src \'none\';');
    expect(text).toContain("<title>Q3: stress/strain</title>");
    expect(text).toContain('var TALVO_MODE = "file";');
  });
});

describe("PDF tabs", () => {
  it("page, zoom and explain a PDF they cannot show; closing one tells the backend nothing", async () => {
    const run = await suite.open("/?mock=1", ready);
    await showPdf(run.page, "Results", makePdf(3));
    const pages = run.page.getByTestId("pdf-pages");
    await run.until(
      `document.querySelector('[data-testid="pdf-pages"]')?.textContent === "3 pages"`,
      "3 pages",
    );
    const viewer = run.page.getByRole("region", { name: "Results.pdf" });
    const zoom = viewer.getByTestId("pdf-zoom");
    expect(await zoom.textContent()).toBe("100 %");
    await viewer.getByRole("button", { name: "Zoom in" }).click();
    expect(await zoom.textContent()).toBe("125 %");
    await viewer.getByRole("button", { name: "Fit width" }).click();
    expect(await zoom.textContent()).toBe("100 %");
    expect(await pages.textContent()).toBe("3 pages");
    await run.page.locator('canvas[aria-label="Page 1"]').waitFor();
    await run.page.screenshot({ path: ARTIFACTS + "/pdf-tab.png" });

    await showPdf(run.page, "Broken", [...Buffer.from("not a PDF at all")]);
    await run.page.getByText(/^The PDF could not be shown: /).waitFor();

    // A backend that offers reports hears of closed report tabs, never of PDF tabs.
    await run.page.evaluate(`(() => {
      const hook = ${HOOK};
      const sent = (window.sentMethods = []);
      const client = hook.session.client;
      const request = client.request.bind(client);
      client.request = (method, ...rest) => {
        sent.push(method);
        return request(method, ...rest);
      };
      hook.reports.getState().setOffered(true);
    })()`);
    await openReport(run.page, { id: "r1", title: "Kept", html: "<p>x</p>" }, true);
    await run.page.getByRole("button", { name: "Close Results.pdf" }).click();
    await run.page.getByRole("button", { name: "Close Broken.pdf" }).click();
    expect(await run.page.evaluate("window.sentMethods")).toEqual([]);
    await run.page.getByRole("button", { name: "Close Kept" }).click();
    expect(await run.page.evaluate("window.sentMethods[0]")).toBe("report.close");
  });
});
