// The report in front, drawn over the view: only the report in front has a
// frame, PDF tabs show the PDF viewer, and a print runs in a hidden frame of
// its own.
//
// A frame runs the report's scripts with an opaque origin: it cannot reach the
// page, its storage or the network. In the desktop shell report frames share
// the page's thread, so a report whose script never ends would hold the whole
// window: a hidden report runs nothing, and comes back where it was scrolled
// to when it is brought to front. Its messages are heard only from its own
// window, links and keys only from the report in front.
import { useEffect, useMemo, useRef, useState } from "react";
import { frameDocument } from "../reportFrame/frameDocument";
import { pageColourVars } from "../reportFrame/theme";
import { runCommand } from "../registry/commands";
import { useMainStore } from "../store";
import { reportTabsState, useReportTabs, type Printing, type ReportTab } from "../tabs/reports";
import { cx } from "../ui/cx";
import { NoteBanner } from "../ui/Feedback";
import { frameMessage } from "./frameMessages";
import { PdfView } from "./PdfView";
import { REPORT_TEXTS, reportLink } from "./reportActions";

/** Nothing of the page's features reaches a report frame. */
export const FRAME_ALLOW =
  "camera 'none'; microphone 'none'; geolocation 'none'; clipboard-read 'none'; clipboard-write 'none'; " +
  "fullscreen 'none'; payment 'none'; usb 'none'; serial 'none'; bluetooth 'none'; display-capture 'none'";
export const PRINT_TIMEOUT_MS = 60_000;
/** A load that no "start" follows within this time was a navigation away from the report. */
export const UNEXPLAINED_LOAD_MS = 1_000;
const STOPPED_DOCUMENT = "<!doctype html><title>stopped</title>";
/** Counts the documents the page gave report frames, to tag each with its own build. */
let frameBuilds = 0;

/** A short hash of a text (FNV-1a), to tell one report's HTML from the next. */
function textHash(text: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return (hash >>> 0).toString(36) + ":" + text.length;
}

/** A message of that frame's own window; a sandboxed frame's origin reads "null". */
const fromFrame = (event: MessageEvent, frame: HTMLIFrameElement | null) =>
  frame !== null && event.source === frame.contentWindow && event.origin === "null";

const readVariable = (name: string) => getComputedStyle(document.documentElement).getPropertyValue(name);

function ReportFrame({ tab }: { tab: ReportTab }) {
  const theme = useMainStore((s) => s.theme);
  const ref = useRef<HTMLIFrameElement>(null);
  const latest = useRef(tab);
  const [stopped, setStopped] = useState<string | null>(null);
  const htmlHash = useMemo(() => textHash(tab.html), [tab.html]);
  // What the page builds the frame from; a change of any part builds it anew.
  const buildKey = [tab.id, tab.revision, theme, tab.title, htmlHash].join("\0");
  const isStopped = stopped === buildKey;
  useEffect(() => {
    latest.current = tab;
  });

  // Each build the page starts may be redone once when the report reloads or
  // navigates itself; a second time the report is stopped. A reload shows as a
  // second "start" of the frame script; a navigation to a page without it as a
  // load that no "start" follows. Every build gets a frame element of its own and
  // every document a build tag in its "start", so a load or "start" of an earlier
  // build that lands late is never counted against the current one. A stopped
  // report's frame is replaced by a new one that shows the placeholder: a reload
  // the report started just before could otherwise still land after the
  // placeholder and run the report again.
  const started = useRef<(build: string) => void>(() => {});
  useEffect(() => {
    const frame = ref.current;
    if (!frame) return;
    const current = latest.current;
    const documentFor = (build: string) =>
      frameDocument(current.html, {
        theme,
        vars: pageColourVars(readVariable),
        scroll: current.scroll,
        mode: "app",
        title: current.title,
        build,
      });
    let build = "";
    let starts = 0;
    let loadExpected = true;
    let rebuilt = false;
    let dead = false;
    let unexplained: ReturnType<typeof setTimeout> | null = null;
    const settle = () => {
      if (unexplained !== null) clearTimeout(unexplained);
      unexplained = null;
    };
    const assign = () => {
      build = String(++frameBuilds);
      starts = 0;
      loadExpected = true;
      settle();
      frame.srcdoc = documentFor(build);
    };
    const unexpected = () => {
      if (dead) return;
      if (!rebuilt) {
        rebuilt = true;
        assign();
        return;
      }
      dead = true;
      settle();
      setStopped(buildKey);
    };
    started.current = (of: string) => {
      if (dead || of !== build) return;
      settle();
      starts++;
      if (starts > 1) unexpected();
    };
    const onLoad = () => {
      if (dead) return;
      if (loadExpected) {
        loadExpected = false;
        return;
      }
      settle();
      unexplained = setTimeout(unexpected, UNEXPLAINED_LOAD_MS);
    };
    frame.addEventListener("load", onLoad);
    assign();
    return () => {
      dead = true;
      settle();
      started.current = () => {};
      frame.removeEventListener("load", onLoad);
    };
    // The build key stands for the report's HTML, title, revision and the theme.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [buildKey]);

  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      const frame = ref.current;
      if (!fromFrame(event, frame)) return;
      const message = frameMessage(event.data);
      if (!message) return;
      const current = latest.current;
      const inFront = reportTabsState().front === current.id;
      switch (message.type) {
        case "scroll":
          reportTabsState().setScroll(current.id, { x: message.x, y: message.y });
          return;
        case "link":
          if (inFront) reportLink(current, message.href, frame);
          return;
        case "key":
          if (inFront)
            runCommand(message.key === "w" ? "tabs.close" : message.shift ? "tabs.previous" : "tabs.next");
          return;
        case "start":
          started.current(message.build);
          return;
        case "printed":
          return;
      }
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, []);

  return (
    <div className="absolute inset-0" data-report={tab.id}>
      {isStopped ? (
        <iframe
          key="stopped"
          title={tab.title}
          sandbox="allow-scripts"
          srcDoc={STOPPED_DOCUMENT}
          referrerPolicy="no-referrer"
          allow={FRAME_ALLOW}
          className="size-full border-0 bg-bg"
        />
      ) : (
        <iframe
          key={buildKey}
          ref={ref}
          title={tab.title}
          sandbox="allow-scripts"
          referrerPolicy="no-referrer"
          allow={FRAME_ALLOW}
          className="size-full border-0 bg-bg"
        />
      )}
      {isStopped ? (
        <div className="absolute inset-0 flex items-start justify-center bg-bg p-8">
          <NoteBanner intent="danger" className="max-w-lg">
            {REPORT_TEXTS.navigated}
          </NoteBanner>
        </div>
      ) : null}
    </div>
  );
}

/**
 * The hidden frame a report prints from; the print ends on its "printed" or after a minute. The
 * frame may raise the print dialog, so in print mode the report's own scripts do not run at all.
 */
function PrintFrame({ printing }: { printing: Printing }) {
  const ref = useRef<HTMLIFrameElement>(null);
  useEffect(() => {
    const frame = ref.current;
    if (!frame) return;
    const done = () => {
      if (reportTabsState().printing === printing) reportTabsState().setPrinting(null);
    };
    const onMessage = (event: MessageEvent) => {
      if (fromFrame(event, frame) && frameMessage(event.data)?.type === "printed") done();
    };
    const timer = setTimeout(done, PRINT_TIMEOUT_MS);
    window.addEventListener("message", onMessage);
    frame.srcdoc = frameDocument(printing.html, { theme: "light", mode: "print", title: printing.title });
    return () => {
      clearTimeout(timer);
      window.removeEventListener("message", onMessage);
    };
  }, [printing]);
  return (
    <iframe
      ref={ref}
      title={printing.title}
      sandbox="allow-scripts allow-modals"
      referrerPolicy="no-referrer"
      aria-hidden="true"
      tabIndex={-1}
      className="border-0"
      style={{ position: "fixed", left: -10_000, top: 0, width: 794, height: 1123 }}
    />
  );
}

export function ReportPane() {
  const reports = useReportTabs((s) => s.reports);
  const front = useReportTabs((s) => s.front);
  const printing = useReportTabs((s) => s.printing);
  if (reports.length === 0 && !printing) return null;
  return (
    <>
      <div
        data-testid="report-pane"
        aria-hidden={front === null ? true : undefined}
        className={cx("absolute inset-0 z-20 bg-bg", front === null && "pointer-events-none invisible")}
      >
        {reports.map((tab) =>
          tab.id !== front ? null : tab.pdf ? (
            <PdfView key={tab.id + ":" + tab.revision} tab={tab} />
          ) : (
            <ReportFrame key={tab.id} tab={tab} />
          ),
        )}
      </div>
      {printing ? <PrintFrame printing={printing} /> : null}
    </>
  );
}
