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
  const base64 = Buffer.from(bytes).toString("base64");
  return page.evaluate(
    `${HOOK}.reports.getState().showPdf({ ...${file}, bytes: Uint8Array.from(atob("${base64}"), (c) => c.charCodeAt(0)) })`,
  );
}

/** The centre of an element on the screen. */
async function centreOf(page: Page, selector: string): Promise<[number, number]> {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error("no box for " + selector);
  return [box.x + box.width / 2, box.y + box.height / 2];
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

  it("run only the report in front: one behind has no frame, and one whose script never ends holds nothing", async () => {
    const run = await suite.open("/?mock=1", ready);
    const FOREVER = `<p>forever</p><script>setTimeout(() => { for (;;) {} }, 500)</script>`;
    await openReport(run.page, { id: "r1", title: "Forever", html: FOREVER }, true);
    await openReport(run.page, { id: "r2", title: "Two", html: "<p>two</p>" });
    await frameOf(run.page, "r2");
    expect(await run.page.locator('[data-testid="report-pane"] iframe').count()).toBe(1);
    expect(await run.page.locator('[data-report="r1"]').count()).toBe(0);
    await run.page.evaluate(`${HOOK}.reports.getState().showDocument()`);
    expect(await run.page.locator('[data-testid="report-pane"] iframe').count()).toBe(0);
    // Keys come from the report in front.
    await run.page.evaluate(`${HOOK}.reports.getState().bringToFront("r2")`);
    const front = await frameOf(run.page, "r2");
    await front.waitForFunction(() => "talvo" in window && document.readyState === "complete");
    await front.evaluate(() =>
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "w", ctrlKey: true })),
    );
    await run.until(`${HOOK}.reports.getState().reports.length === 1`, "the front report closed");
    expect(await run.page.evaluate(`${HOOK}.reports.getState().reports.map((r) => r.id)`)).toEqual(["r1"]);
  });

  it("keep WebRTC from the report's scripts, in its own window and in frames it makes", async () => {
    const run = await suite.open("/?mock=1", ready);
    const html = `<iframe id="parsed"></iframe><script>
      function tryRtc(win) {
        try {
          var pc = new win.RTCPeerConnection({ iceServers: [{ urls: "stun:127.0.0.1:9" }] });
          pc.createDataChannel("x");
          return "made";
        } catch (e) { return e.name; }
      }
      var made = document.createElement("iframe");
      document.body.appendChild(made);
      var holder = document.createElement("div");
      holder.innerHTML = "<iframe></iframe>";
      document.body.appendChild(holder);
      document.body.dataset.rtc = [window, frames[0], made.contentWindow, frames[2]].map(tryRtc).join(" ") +
        " / " + Object.getOwnPropertyNames(window).filter(function (n) { return /RTC/.test(n); }).length;
    </script>`;
    await openReport(run.page, { id: "r1", title: "RTC", html });
    const frame = await frameOf(run.page, "r1");
    await frame.waitForFunction(() => document.body?.dataset.rtc !== undefined);
    // Frames the report makes are closed to it (SecurityError) or have no WebRTC either.
    expect(await frame.evaluate(() => document.body.dataset.rtc)).toMatch(
      /^TypeError (TypeError|SecurityError) (TypeError|SecurityError) (TypeError|SecurityError) \/ 0$/,
    );
  });

  it("open a web link only from a click in the report's frame, never from a click in the app", async () => {
    const run = await suite.open("/?mock=1", ready);
    const opened: string[] = [];
    await run.page.context().route("https://example.com/**", (route) => route.fulfill({ body: "ok" }));
    run.page.context().on("page", (popup) => opened.push(popup.url()));
    const html = `<p><a id="web" href="https://example.com/clicked" style="font-size:40px">web page</a></p>`;
    await openReport(run.page, { id: "r1", title: "Links", html });
    const frame = await frameOf(run.page, "r1");
    await frame.waitForFunction(() => document.readyState === "complete");
    // A click in the app gives the page an activation; the report posts a link right then.
    await run.page.mouse.click(...(await centreOf(run.page, '[data-testid="status-revision"]')));
    expect(await run.page.evaluate(() => navigator.userActivation.isActive)).toBe(true);
    const spam = (y: number) =>
      frame.evaluate((y) => {
        parent.postMessage({ talvo: 1, type: "link", href: "https://example.com/posted" }, "*");
        parent.postMessage({ talvo: 1, type: "scroll", x: 0, y }, "*");
      }, y);
    await spam(41);
    // Messages of one frame arrive in order: once its scroll is remembered, the link was heard.
    await run.until(`${HOOK}.reports.getState().reports[0].scroll.y === 41`, "the posted link heard");
    expect(opened).toEqual([]);
    // Taking the focus right after the app's click gets the user asked, nothing opened.
    await frame.evaluate(() => {
      window.focus();
      parent.postMessage({ talvo: 1, type: "link", href: "https://example.com/focused" }, "*");
    });
    const question = run.page.getByRole("alertdialog").or(run.page.getByRole("dialog"));
    await question.getByText("Open https://example.com/focused in your browser?").waitFor();
    await question.getByRole("button", { name: "Cancel" }).click();
    expect(opened).toEqual([]);
  });

  it("open a web link clicked in the report", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.context().route("https://example.com/**", (route) => route.fulfill({ body: "ok" }));
    const html = `<p><a id="web" href="https://example.com/clicked" style="font-size:40px">web page</a></p>`;
    await openReport(run.page, { id: "r1", title: "Links", html });
    const frame = await frameOf(run.page, "r1");
    await frame.waitForFunction(() => document.readyState === "complete");
    const popup = run.page.context().waitForEvent("page");
    const link = await frame.locator("#web").boundingBox();
    await run.page.mouse.click(link!.x + link!.width / 2, link!.y + link!.height / 2);
    const page = await popup;
    await page.waitForURL("https://example.com/clicked");
    await page.close();
  });

  it("print with the frame's own script only: the report's scripts raise no dialog", async () => {
    const run = await suite.open("/?mock=1", ready);
    const dialogs: string[] = [];
    run.page.on("dialog", (dialog) => {
      dialogs.push(dialog.type());
      void dialog.dismiss();
    });
    // A headless print returns at once and the page drops the print frame on its "printed":
    // the message is held back until the frame has been looked at.
    await run.page.evaluate(`(() => {
      window.__heldPrint = null;
      window.addEventListener("message", (event) => {
        if (window.__heldPrint !== null || event.data?.type !== "printed") return;
        event.stopImmediatePropagation();
        window.__heldPrint = event;
      }, true);
    })()`);
    const html =
      `<h1 onclick="alert(2)">Printed</h1><img src="data:," onerror="alert(3)">` +
      `<script>for (var i = 0; i < 20; i++) alert(i); document.body.dataset.ran = "yes";</script>` +
      CHARTS;
    await run.page.evaluate(
      `${HOOK}.reports.getState().setPrinting({ id: "r1", title: "Printed", html: ${JSON.stringify(html)} })`,
    );
    const handle = await run.page.waitForSelector('iframe[title="Printed"]', { state: "attached" });
    expect(await handle.getAttribute("sandbox")).toBe("allow-scripts allow-modals");
    await run.until(`window.__heldPrint !== null`, "the print");
    const frame = (await handle.contentFrame())!;
    expect(await frame.evaluate(() => document.querySelector("#line svg") !== null)).toBe(true);
    expect(await frame.evaluate(() => document.body.dataset.ran)).toBeUndefined();
    await run.page.evaluate(`(() => {
      const held = window.__heldPrint;
      window.dispatchEvent(new MessageEvent("message", { data: held.data, origin: held.origin, source: held.source }));
    })()`);
    await run.until(`${HOOK}.reports.getState().printing === null`, "the print's end");
    expect(dialogs.filter((type) => type !== "beforeunload")).toEqual([]);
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
  it("reach every control by the pointer at 1400 x 900 and 1024 x 768, with one page and with many", async () => {
    const run = await suite.open("/?mock=1", ready);
    const CONTROLS = ["Zoom out", "Zoom in", "Fit width", "Save as…"];
    for (const size of [
      { width: 1400, height: 900 },
      { width: 1024, height: 768 },
    ]) {
      await run.page.setViewportSize(size);
      for (const pages of [1, 40]) {
        const id = `P${pages}x${size.width}`;
        await showPdf(run.page, id, makePdf(pages));
        const viewer = run.page.getByRole("region", { name: id + ".pdf" });
        await viewer.locator('canvas[aria-label="Page 1"]').waitFor();
        for (const label of CONTROLS) {
          const button = viewer.getByRole("button", { name: label });
          const box = (await button.boundingBox())!;
          const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
          const hit = await run.page.evaluate(
            ([x, y]) => {
              const at = document.elementFromPoint(x, y);
              return (
                at?.closest("button")?.getAttribute("aria-label") ??
                at?.closest("button")?.textContent ??
                at?.outerHTML.slice(0, 80)
              );
            },
            [x, y] as const,
          );
          expect([id, label, hit]).toEqual([id, label, label]);
        }
        // Pressed as a person would.
        const zoom = viewer.getByTestId("pdf-zoom");
        expect(await zoom.textContent()).toBe("100 %");
        await run.page.mouse.click(
          ...(await centreOf(run.page, `section[aria-label="${id}.pdf"] button[aria-label="Zoom in"]`)),
        );
        expect(await zoom.textContent()).toBe("125 %");
        await run.page.getByRole("button", { name: `Close ${id}.pdf` }).click();
      }
    }
  });

  it("show a PDF of 20,000 pages at once, drawing only the pages in view", async () => {
    const run = await suite.open("/?mock=1", ready);
    await showPdf(run.page, "Long", makePdf(20_000));
    const viewer = run.page.getByRole("region", { name: "Long.pdf" });
    await viewer.locator('canvas[aria-label="Page 1"]').waitFor();
    expect(await viewer.getByTestId("pdf-pages").textContent()).toBe("20000 pages");
    expect(await viewer.locator("canvas").count()).toBeLessThan(20);
    // The last page, once scrolled to.
    await viewer.locator(".overflow-auto").evaluate((el) => (el.scrollTop = el.scrollHeight));
    await viewer.locator('canvas[aria-label="Page 20000"]').waitFor();
    expect(await viewer.locator("canvas").count()).toBeLessThan(20);
    // The page still answers.
    await viewer.getByRole("button", { name: "Zoom in" }).click();
    expect(await viewer.getByTestId("pdf-zoom").textContent()).toBe("125 %");
  });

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
