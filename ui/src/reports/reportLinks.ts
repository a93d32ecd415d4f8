// What a link in a report may do. A report's own scripts can post any link the
// frame script posts, so every link is checked here and turned into one of a
// few actions; anything else is dropped.

export const LINK_LIMITS = {
  /** Characters of the whole link. */
  text: 8_192,
  /** Characters of one selection name. */
  name: 512,
  names: 200,
  /** Characters of a study, field or document id. */
  id: 256,
} as const;

export const SELECT_PREFIX = "kelda://select/";
export const FEA_RESULTS_PREFIX = "kelda://fea-results/";
export const FEA_PREFIX = "kelda://fea/";
export const DOC_PREFIX = "kelda://doc/";

export type ReportLink =
  /** `docId` null: the report's own document. */
  | { kind: "select"; names: string[]; docId: string | null }
  | { kind: "feaResults"; studyId: string; field: string | null; docId: string | null }
  /** `link` is the study link without its query, as study links are written. */
  | { kind: "fea"; studyId: string; path: string | null; link: string; docId: string | null }
  | { kind: "doc"; docId: string }
  | { kind: "url"; url: string };

// Control characters: below 32, and 127.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

function decoded(part: string): string | null {
  try {
    const text = decodeURIComponent(part);
    return CONTROL.test(text) ? null : text;
  } catch {
    return null;
  }
}

function validId(part: string): string | null {
  const id = decoded(part);
  return id !== null && id !== "" && id.length <= LINK_LIMITS.id ? id : null;
}

/** Splits off the query, which may only name the document to act in. */
function withQuery(rest: string): { body: string; docId: string | null } | null {
  const at = rest.indexOf("?");
  if (at < 0) return { body: rest, docId: null };
  const pairs = rest.slice(at + 1).split("&");
  if (pairs.length !== 1) return null;
  const [key, value, ...more] = pairs[0].split("=");
  if (key !== "doc" || value === undefined || more.length > 0) return null;
  const docId = validId(value);
  return docId === null ? null : { body: rest.slice(0, at), docId };
}

function selectLink(rest: string): ReportLink | null {
  const query = withQuery(rest);
  if (!query) return null;
  const parts = query.body.split(";").filter((p) => p !== "");
  if (parts.length === 0 || parts.length > LINK_LIMITS.names) return null;
  const names: string[] = [];
  for (const part of parts) {
    const name = decoded(part);
    if (name === null || name === "" || name.length > LINK_LIMITS.name) return null;
    names.push(name);
  }
  return { kind: "select", names, docId: query.docId };
}

function feaResultsLink(rest: string): ReportLink | null {
  const query = withQuery(rest);
  if (!query) return null;
  const parts = query.body.split("/");
  if (parts.length > 2) return null;
  const studyId = validId(parts[0]);
  const field = parts.length === 2 ? validId(parts[1]) : null;
  if (studyId === null || (parts.length === 2 && field === null)) return null;
  return { kind: "feaResults", studyId, field, docId: query.docId };
}

function feaLink(rest: string): ReportLink | null {
  const query = withQuery(rest);
  if (!query) return null;
  const slash = query.body.indexOf("/");
  const studyId = validId(slash < 0 ? query.body : query.body.slice(0, slash));
  if (studyId === null) return null;
  let path: string | null = null;
  if (slash >= 0 && slash < query.body.length - 1) {
    path = decoded(query.body.slice(slash + 1));
    if (path === null) return null;
  }
  return { kind: "fea", studyId, path, link: FEA_PREFIX + query.body, docId: query.docId };
}

function docLink(rest: string): ReportLink | null {
  if (rest.includes("/") || rest.includes("?")) return null;
  const docId = validId(rest);
  return docId === null ? null : { kind: "doc", docId };
}

function webLink(href: string): ReportLink | null {
  if (!/^https?:\/\//i.test(href) || CONTROL.test(href)) return null;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if (url.hostname === "" || url.username !== "" || url.password !== "") return null;
  return { kind: "url", url: url.href };
}

/** The action a report link asks for, or null when the link is dropped. */
export function parseReportLink(href: unknown): ReportLink | null {
  if (typeof href !== "string" || href.length === 0 || href.length > LINK_LIMITS.text) return null;
  if (href.startsWith(SELECT_PREFIX)) return selectLink(href.slice(SELECT_PREFIX.length));
  if (href.startsWith(FEA_RESULTS_PREFIX)) return feaResultsLink(href.slice(FEA_RESULTS_PREFIX.length));
  if (href.startsWith(FEA_PREFIX)) return feaLink(href.slice(FEA_PREFIX.length));
  if (href.startsWith(DOC_PREFIX)) return docLink(href.slice(DOC_PREFIX.length));
  return webLink(href);
}
