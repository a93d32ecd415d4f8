// Sheets and 3D labels arrive as SVG markup that carries document text (notes,
// title-block fields, names) from files and from the assistant, and the page
// holds the shell's IPC. So the markup is never inserted: it is parsed as SVG
// in a document of its own, cleaned there to an allow-list of drawing elements
// and attributes (scripts, foreign objects, event handlers, styles and links
// anywhere but inside the document itself are left behind), and only then are
// its nodes moved into the page.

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

/**
 * Cleans a parsed (inert) SVG tree in place: elements off the list go with
 * everything inside them, attributes off the list go. Cleaning in place and
 * moving the nodes over costs a fraction of creating each node again, which on
 * a sheet of 20,000 edges is the difference between a fraction of a second and
 * over a second.
 */
function clean(root: Element): void {
  const walker = root.ownerDocument.createTreeWalker(root, 1 /* elements */);
  const doomed: Element[] = [];
  for (let node = walker.nextNode() as Element | null; node;) {
    if (node.namespaceURI !== SVG_NS || !ELEMENTS.has(node.localName)) {
      doomed.push(node);
      // Nothing inside a dropped element is kept, so nothing inside it is walked.
      let next = walker.nextSibling() as Element | null;
      while (!next && walker.parentNode()) next = walker.nextSibling() as Element | null;
      node = next;
      continue;
    }
    const attributes = node.attributes;
    for (let i = attributes.length - 1; i >= 0; i--) {
      const attribute = attributes[i];
      const name = attribute.localName;
      if (name === "href" && (attribute.namespaceURI === null || attribute.namespaceURI === XLINK_NS)) {
        const target = attribute.value.trim();
        node.removeAttributeNode(attribute);
        if (LOCAL_REF.test(target)) node.setAttribute("href", target);
        continue;
      }
      const value =
        attribute.namespaceURI === null && ATTRIBUTES.has(name) ? cleanValue(name, attribute.value) : null;
      if (value === null) node.removeAttributeNode(attribute);
    }
    node = walker.nextNode() as Element | null;
  }
  for (const node of doomed) node.remove();
  // Comments and processing instructions carry nothing a drawing needs.
  const others = root.ownerDocument.createTreeWalker(root, 128 | 64 /* comments, processing instructions */);
  const strays: Node[] = [];
  for (let node = others.nextNode(); node; node = others.nextNode()) strays.push(node);
  for (const node of strays) node.parentNode?.removeChild(node);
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
  // A document made by the parser runs no script and loads nothing. The HTML parser reads the
  // markup as SVG (foreign content) three times faster than the XML parser, and what would
  // break out of the root element is left outside it, so it is dropped with the rest.
  const parsed = new DOMParser().parseFromString("<!doctype html><body>" + markup, "text/html");
  const root = parsed.body?.firstElementChild ?? null;
  if (!root || root.namespaceURI !== SVG_NS || root.localName !== "svg") return empty;
  clean(root);
  // Taken out of the parsed document first: adopting a node removes it from the live list of children.
  for (const child of Array.from(root.childNodes)) nodes.appendChild(doc.adoptNode(child));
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
