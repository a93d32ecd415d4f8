// The complete HTML document a report is shown, exported and printed in: a
// policy that lets the report run its inline scripts but reach nothing (no
// network, no frames, no workers, no forms), the page's theme as a style
// sheet, the frame script, and the report's HTML as the body.

import { CHART_SCRIPT } from "./chartScript";
import { FRAME_SCRIPT } from "./frameScript";
import { frameColours, SERIES_COLOURS, type FrameTheme } from "./theme";

export type FrameMode = "app" | "file" | "print";

export interface FrameOptions {
  theme?: FrameTheme;
  /** Colour overrides by name ("bg", "fg-muted", …); unsafe values are ignored. */
  vars?: Readonly<Record<string, string>>;
  /** Tells this build's documents from those of earlier builds of the same frame. */
  build?: string;
  /** Where the frame starts scrolled. */
  scroll?: { x: number; y: number };
  mode?: FrameMode;
  title?: string;
}

export const FRAME_CSP = [
  "default-src 'none'",
  "script-src 'unsafe-inline'",
  "style-src 'unsafe-inline'",
  "img-src data: blob:",
  "media-src data: blob:",
  "font-src data:",
  "connect-src 'none'",
  "frame-src 'none'",
  "worker-src 'none'",
  "object-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join("; ");

/**
 * The policy of a print document: only the frame's own script, which carries the nonce, runs;
 * the report's scripts and inline handlers do not (the print frame may raise dialogs).
 */
export function printCsp(nonce: string): string {
  return FRAME_CSP.replace("script-src 'unsafe-inline'", "script-src 'nonce-" + nonce + "'");
}

/** A fresh random nonce for one print document. */
function newNonce(): string {
  const bytes = new Uint8Array(18);
  crypto.getRandomValues(bytes);
  return btoa(String.fromCharCode(...bytes));
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

/** Script text that cannot end its script element early. */
export function scriptText(source: string): string {
  return source.replace(/<\/(script)/gi, "<\\/$1");
}

const finite = (v: number) => (Number.isFinite(v) && v > 0 ? v : 0);

function styleSheet(theme: FrameTheme, vars: Readonly<Record<string, string>>): string {
  const colours = frameColours(theme, vars);
  const variables =
    Object.entries(colours)
      .map(([name, value]) => "--" + name + ":" + value + ";")
      .join("") + SERIES_COLOURS[theme].map((value, i) => "--c" + (i + 1) + ":" + value + ";").join("");
  return (
    ":root{" +
    variables +
    "color-scheme:" +
    theme +
    "}" +
    "html{background:var(--bg)}" +
    "body{margin:0 auto;max-width:1100px;padding:28px 32px 48px;background:var(--bg);color:var(--fg);" +
    "font-family:Inter,system-ui,sans-serif;font-size:14px;line-height:1.55}" +
    "h1,h2,h3{font-family:Outfit,Inter,system-ui,sans-serif;font-weight:300;line-height:1.25;margin:1.2em 0 .5em}" +
    "h1{font-size:28px}h2{font-size:20px}h3{font-size:16px}" +
    "a{color:var(--signal);text-decoration:underline}" +
    'a[href^="kelda:"],a[href^="#"]{text-decoration-style:dotted}' +
    "code,pre,kbd{font-family:'JetBrains Mono',ui-monospace,monospace;font-size:12.5px}" +
    "pre{background:var(--raised);padding:10px 12px;border-radius:6px;overflow:auto}" +
    "table{width:100%;border-collapse:collapse;margin:12px 0}" +
    "th,td{border-bottom:1px solid var(--hairline);padding:6px 8px;text-align:left;vertical-align:top}" +
    "th{text-transform:uppercase;font-size:11px;letter-spacing:.04em;color:var(--fg-subtle);font-weight:500}" +
    ".num{text-align:right;font-variant-numeric:tabular-nums}" +
    ".muted{color:var(--fg-muted)}" +
    ".card{background:var(--raised);border:1px solid var(--hairline);border-radius:8px;padding:14px 16px;margin:12px 0}" +
    ".callout{border-left:3px solid var(--signal);background:var(--selected);padding:10px 14px;margin:12px 0;border-radius:4px}" +
    ".callout.ok{border-color:var(--success)}.callout.warn{border-color:var(--warn)}" +
    ".callout.danger{border-color:var(--danger)}" +
    ".badge{display:inline-block;font-family:'JetBrains Mono',ui-monospace,monospace;font-size:11px;" +
    "text-transform:uppercase;padding:1px 6px;border:1px solid var(--hairline);border-radius:4px;color:var(--fg-subtle)}" +
    ".badge.ok{color:var(--success);border-color:var(--success)}.badge.warn{color:var(--warn);border-color:var(--warn)}" +
    ".badge.danger{color:var(--danger);border-color:var(--danger)}" +
    ".kpi{display:flex;flex-direction:column;gap:2px}.kpi b{font-family:Outfit,Inter,sans-serif;font-weight:300;" +
    "font-size:28px}.kpi span{color:var(--fg-subtle);font-size:12px}" +
    ".grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(240px,1fr));gap:12px}" +
    ".chart{min-height:240px;margin:12px 0}.chart svg{max-width:100%;height:auto;display:block}" +
    ".chart svg text{fill:var(--fg-subtle);font-size:11px}.chart svg .axis-label{fill:var(--fg-muted)}" +
    ".chart svg .grid{stroke:var(--hairline)}.chart svg .axis{stroke:var(--fg-subtle)}" +
    ".chart .legend{display:flex;flex-wrap:wrap;gap:12px;font-size:12px;color:var(--fg-muted)}" +
    ".chart .legend i{display:inline-block;width:10px;height:10px;border-radius:2px;margin-right:5px}" +
    ".chart-error{min-height:0;color:var(--danger);font-family:'JetBrains Mono',ui-monospace,monospace;font-size:12px}" +
    "@media print{html,body{background:#fff}body{max-width:none}" +
    "h1,h2,h3{break-after:avoid}.card,.callout,figure,tr,pre,code,.chart{break-inside:avoid}}"
  );
}

/** The frame document around a report's HTML. */
export function frameDocument(html: string, options: FrameOptions = {}): string {
  const theme = options.theme ?? "light";
  const mode = options.mode ?? "app";
  const scroll = { x: finite(options.scroll?.x ?? 0), y: finite(options.scroll?.y ?? 0) };
  const title = options.title ? "<title>" + escapeHtml(options.title) + "</title>" : "";
  const start =
    "var TALVO_START = " +
    JSON.stringify(scroll) +
    ";\nvar TALVO_MODE = " +
    JSON.stringify(mode) +
    ";\nvar TALVO_BUILD = " +
    JSON.stringify(options.build ?? "") +
    ";\n";
  const nonce = mode === "print" ? newNonce() : null;
  return (
    '<!doctype html><html lang="en"><head><meta charset="utf-8">' +
    '<meta http-equiv="Content-Security-Policy" content="' +
    (nonce ? printCsp(nonce) : FRAME_CSP) +
    '">' +
    '<meta name="referrer" content="no-referrer">' +
    '<meta name="color-scheme" content="light dark">' +
    title +
    "<style>" +
    styleSheet(theme, options.vars ?? {}) +
    "</style><script" +
    (nonce ? ' nonce="' + nonce + '"' : "") +
    ">" +
    scriptText(start + CHART_SCRIPT + FRAME_SCRIPT) +
    "</script></head><body>" +
    html +
    "</body></html>"
  );
}
