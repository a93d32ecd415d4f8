// Sheets and 3D labels arrive as SVG markup that carries document text (notes,
// title-block fields, names) from files and from the assistant, and the page
// holds the shell's IPC. So the markup is never inserted: it is parsed as SVG
// and rebuilt, node by node, from an allow-list of drawing elements and
// attributes; scripts, foreign objects, event handlers, styles and links
// anywhere but inside the document itself are left behind.

const SVG_NS = "http://www.w3.org/2000/svg";
const XLINK_NS = "http://www.w3.org/1999/xlink";

const ELEMENTS = new Set([
  "svg",
  "g",
  "path",
  "line",
  "polyline",
  "polygon",
  "rect",
  "circle",
  "ellipse",
  "text",
  "tspan",
  "title",
  "desc",
  "defs",
  "symbol",
  "use",
  "marker",
  "clipPath",
  "pattern",
  "linearGradient",
  "radialGradient",
  "stop",
]);

const ATTRIBUTES = new Set([
  "id",
  "class",
  "d",
  "x",
  "y",
  "x1",
  "y1",
  "x2",
  "y2",
  "cx",
  "cy",
  "r",
  "rx",
  "ry",
  "dx",
  "dy",
  "width",
  "height",
  "points",
  "transform",
  "viewBox",
  "preserveAspectRatio",
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-dasharray",
  "stroke-dashoffset",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-miterlimit",
  "opacity",
  "vector-effect",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "text-anchor",
  "dominant-baseline",
  "letter-spacing",
  "rotate",
  "textLength",
  "lengthAdjust",
  "clip-path",
  "clipPathUnits",
  "marker-start",
  "marker-mid",
  "marker-end",
  "markerWidth",
  "markerHeight",
  "markerUnits",
  "refX",
  "refY",
  "orient",
  "patternUnits",
  "patternTransform",
  "gradientUnits",
  "gradientTransform",
  "offset",
  "stop-color",
  "stop-opacity",
  "visibility",
  "display",
  "data-id",
  "data-ref",
  "data-kind",
  "data-occ",
]);

/** A reference inside the document: "#name" or url(#name), nothing else. */
const LOCAL_REF = /^#[\w.:-]*$/;
const URL_VALUE = /url\s*\(/i;
const LOCAL_URL = /^url\(\s*#[\w.:-]*\s*\)$/i;

function cleanValue(name: string, value: string): string | null {
  if (URL_VALUE.test(value)) return LOCAL_URL.test(value.trim()) ? value : null;
  if (/javascript:|data:/i.test(value) && name !== "d" && name !== "points") return null;
  return value;
}

function rebuild(source: Element, into: Node, doc: Document): void {
  for (const child of Array.from(source.childNodes)) {
    if (child.nodeType === 3) {
      into.appendChild(doc.createTextNode(child.nodeValue ?? ""));
      continue;
    }
    if (child.nodeType !== 1) continue;
    const element = child as Element;
    if (element.namespaceURI !== SVG_NS || !ELEMENTS.has(element.localName)) continue;
    const clean = doc.createElementNS(SVG_NS, element.localName);
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.localName;
      if (name === "href" && (attribute.namespaceURI === null || attribute.namespaceURI === XLINK_NS)) {
        if (LOCAL_REF.test(attribute.value.trim())) clean.setAttribute("href", attribute.value.trim());
        continue;
      }
      if (attribute.namespaceURI !== null || !ATTRIBUTES.has(name)) continue;
      const value = cleanValue(name, attribute.value);
      if (value !== null) clean.setAttribute(name, value);
    }
    rebuild(element, clean, doc);
    into.appendChild(clean);
  }
}

/**
 * The content of an SVG document as clean nodes ready to insert, with the
 * root's view box; markup that is not SVG gives nothing.
 */
export function sanitizeSvg(
  markup: string,
  doc: Document = document,
): { nodes: DocumentFragment; viewBox: string | null; width: string | null; height: string | null } {
  const nodes = doc.createDocumentFragment();
  const empty = { nodes, viewBox: null, width: null, height: null };
  if (markup.trim() === "") return empty;
  const parsed = new DOMParser().parseFromString(markup, "image/svg+xml");
  const root = parsed.documentElement;
  if (!root || root.namespaceURI !== SVG_NS || root.localName !== "svg") return empty;
  rebuild(root, nodes, doc);
  const attr = (name: string) => {
    const value = root.getAttribute(name);
    return value === null ? null : cleanValue(name, value);
  };
  return { nodes, viewBox: attr("viewBox"), width: attr("width"), height: attr("height") };
}

/** Replaces an element's children with the clean content of the markup. */
export function insertSvg(target: Element, markup: string): ReturnType<typeof sanitizeSvg> {
  const clean = sanitizeSvg(markup, target.ownerDocument);
  target.replaceChildren(clean.nodes);
  return clean;
}
