// Drawings in the mock server: the operations keep the document's drawings,
// and a render lays the sheet out without any geometry: the border, the title
// block, each view as a labelled frame, notes and the revision table as text;
// other annotations need geometry and come back dangling. PDF and DXF files
// are the real backend's; the SVG export is the sheet itself.
import type { Document } from "../schema";
import { fail } from "./opError";
import type { Op } from "./sketchOps";

type Rec = Record<string, unknown>;
type Drawing = Rec & { id: string; views?: Rec[]; annotations?: Rec[] };

export const NO_GEOMETRY = "the mock server computes no geometry";

const drawingsOf = (doc: Document): Drawing[] => (doc.drawings ?? []) as Drawing[];

function drawingAt(doc: Document, id: unknown): number {
  const at = drawingsOf(doc).findIndex((d) => d.id === id);
  if (at < 0) fail("not_found", "drawing " + String(id) + " not found", ["drawing_id"]);
  return at;
}

function indexIn(list: Rec[], id: unknown, what: string, path: string): number {
  const at = list.findIndex((item) => item.id === id);
  if (at < 0) fail("not_found", what + " " + String(id) + " not found", [path]);
  return at;
}

function withoutNulls(record: Rec, set: Rec): Rec {
  const next = { ...record, ...set };
  for (const [key, value] of Object.entries(set)) if (value === null) delete next[key];
  return next;
}

/** The document after one drawing operation; a missing drawing, view or annotation is refused. */
export function runDrawingOp(doc: Document, op: Op): Document {
  const drawings = [...drawingsOf(doc)];
  const replace = (at: number, drawing: Drawing): Document => {
    drawings[at] = drawing;
    return { ...doc, drawings: drawings as unknown as Document["drawings"] };
  };
  if (op.op === "drawing.create") {
    if (drawings.some((d) => d.id === op.drawing_id))
      fail("conflict", "drawing " + String(op.drawing_id) + " exists", ["drawing_id"]);
    const title = (op.title_block ?? {}) as Rec;
    drawings.push({
      id: String(op.drawing_id),
      name: String(op.name),
      sheet: op.sheet ?? { size: "A3", orientation: "landscape", scale: "1:1", projection: "first_angle" },
      title_block: {
        template: title.template ?? (op.template === "asme" ? "asme_y14_1" : "iso7200"),
        fields: title.fields ?? {},
      },
      views: [],
      annotations: [],
    });
    return { ...doc, drawings: drawings as unknown as Document["drawings"] };
  }
  const at = drawingAt(doc, op.drawing_id);
  const drawing = drawings[at];
  const views = [...(drawing.views ?? [])];
  const annotations = [...(drawing.annotations ?? [])];
  switch (op.op) {
    case "drawing.edit": {
      const next: Drawing = { ...drawing };
      if (typeof op.name === "string") next.name = op.name;
      if (op.sheet) next.sheet = op.sheet;
      const block = { ...((drawing.title_block ?? {}) as Rec) };
      if (typeof op.title_template === "string") block.template = op.title_template;
      if (op.title_fields) block.fields = { ...((block.fields ?? {}) as Rec), ...(op.title_fields as Rec) };
      next.title_block = block;
      if (op.parts_list) next.parts_list = op.parts_list;
      if (op.clear_parts_list) delete next.parts_list;
      return replace(at, next);
    }
    case "drawing.delete":
      drawings.splice(at, 1);
      return { ...doc, drawings: drawings as unknown as Document["drawings"] };
    case "drawing.add_view": {
      const view = op.view as Rec;
      if (typeof view.id !== "string" || views.some((v) => v.id === view.id))
        fail("invalid_value", "the view needs an id of its own", ["view", "id"]);
      return replace(at, { ...drawing, views: [...views, view] });
    }
    case "drawing.edit_view": {
      const i = indexIn(views, op.view_id, "view", "view_id");
      views[i] = withoutNulls(views[i], op.set as Rec);
      return replace(at, { ...drawing, views });
    }
    case "drawing.delete_view": {
      const i = indexIn(views, op.view_id, "view", "view_id");
      const gone = new Set([views[i].id]);
      // Views made from the deleted one go with it.
      for (let grew = true; grew;) {
        grew = false;
        for (const v of views)
          if (!gone.has(v.id) && gone.has(v.parent)) {
            gone.add(v.id);
            grew = true;
          }
      }
      return replace(at, { ...drawing, views: views.filter((v) => !gone.has(v.id)) });
    }
    case "drawing.add_annotation": {
      const item = op.item as Rec;
      if (typeof item.id !== "string" || annotations.some((a) => a.id === item.id))
        fail("invalid_value", "the annotation needs an id of its own", ["item", "id"]);
      return replace(at, { ...drawing, annotations: [...annotations, item] });
    }
    case "drawing.edit_annotation": {
      const i = indexIn(annotations, op.annotation_id, "annotation", "annotation_id");
      annotations[i] = withoutNulls(annotations[i], op.set as Rec);
      return replace(at, { ...drawing, annotations });
    }
    case "drawing.delete_annotation": {
      const i = indexIn(annotations, op.annotation_id, "annotation", "annotation_id");
      annotations.splice(i, 1);
      return replace(at, { ...drawing, annotations });
    }
  }
  return fail("invalid_input", String(op.op) + " is not a drawing operation", ["op"]);
}

// ---- the sheet ---------------------------------------------------------------------------------

const SIZES: Record<string, [number, number]> = {
  A4: [297, 210],
  A3: [420, 297],
  A2: [594, 420],
  A1: [841, 594],
  A0: [1189, 841],
  ANSI_A: [279.4, 215.9],
  ANSI_B: [431.8, 279.4],
  ANSI_C: [558.8, 431.8],
  ANSI_D: [863.6, 558.8],
  ANSI_E: [1117.6, 863.6],
};

function sheetSize(sheet: Rec): { width: number; height: number } {
  const [long, short] = SIZES[String(sheet.size)] ?? SIZES.A3;
  return sheet.orientation === "portrait" ? { width: short, height: long } : { width: long, height: short };
}

const escape = (text: unknown) =>
  String(text ?? "").replace(
    /[&<>"']/g,
    (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!,
  );

const round = (v: number) => Math.round(v * 100) / 100;

function ratio(text: unknown): number {
  const match = /^(\d*\.?\d+)\s*:\s*(\d*\.?\d+)$/.exec(String(text ?? "").trim());
  const value = match ? Number(match[1]) / Number(match[2]) : NaN;
  return value > 0 && Number.isFinite(value) ? value : 1;
}

const OFFSETS: Record<string, [number, number]> = {
  right: [1, 0],
  left: [-1, 0],
  above: [0, 1],
  below: [0, -1],
};

interface Placed {
  id: string;
  box: [number, number, number, number];
  position: [number, number];
  scale: number;
  center: [number, number];
  label: string;
  kind: string;
}

/** Where each view goes: its own position, or beside its parent, or along the sheet's left. */
function placeViews(drawing: Drawing, sheet: { width: number; height: number }): Placed[] {
  const sheetScale = ratio((drawing.sheet as Rec | undefined)?.scale);
  const placed = new Map<string, Placed>();
  const views = drawing.views ?? [];
  let free = 0;
  const place = (view: Rec): Placed => {
    const id = String(view.id);
    const done = placed.get(id);
    if (done) return done;
    const scale = view.scale ? ratio(view.scale) : sheetScale;
    const [w, h] = view.kind === "detail" ? [44, 44] : [80, 56];
    let position: [number, number];
    const parent = views.find((v) => v.id === view.parent);
    if (Array.isArray(view.position)) position = [Number(view.position[0]), Number(view.position[1])];
    else if (parent && view.kind === "projected") {
      const from = place(parent).position;
      const [dx, dy] = String(view.direction ?? "right")
        .split("_")
        .reduce(
          (sum, part) => [sum[0] + (OFFSETS[part]?.[0] ?? 0), sum[1] + (OFFSETS[part]?.[1] ?? 0)],
          [0, 0],
        );
      position = [from[0] + dx * 110, from[1] + dy * 85];
    } else if (view.kind === "base" && free === 0) {
      free++;
      position = [sheet.width * 0.22, sheet.height * 0.7];
    } else position = [sheet.width * 0.22 + 110 * free++, sheet.height * 0.2];
    const result: Placed = {
      id,
      box: [
        round(position[0] - w / 2),
        round(position[1] - h / 2),
        round(position[0] + w / 2),
        round(position[1] + h / 2),
      ],
      position: [round(position[0]), round(position[1])],
      scale,
      center: [0, 0],
      label: String(view.label ?? id),
      kind: String(view.kind),
    };
    placed.set(id, result);
    return result;
  };
  views.forEach(place);
  return [...placed.values()];
}

const TITLE_ROWS = [
  ["title", "Title"],
  ["drawing_number", "Drawing number"],
  ["revision", "Revision"],
  ["company", "Company"],
  ["drawn_by", "Drawn by"],
  ["material", "Material"],
] as const;

/** The layout of a drawing, with the sheet's SVG when `withSvg`; `preview` operations are laid out with it. */
export function renderDrawing(doc: Document, drawingId: unknown, preview: unknown, withSvg: boolean): Rec {
  let shown = doc;
  const previewIds = new Set<string>();
  for (const op of Array.isArray(preview) ? (preview as Op[]) : []) {
    const item = (op.item ?? op.view) as Rec | undefined;
    if (typeof item?.id === "string") previewIds.add(item.id);
    shown = runDrawingOp(shown, op);
  }
  const drawing = drawingsOf(shown)[drawingAt(shown, drawingId)];
  const sheetRecord = (drawing.sheet ?? {}) as Rec;
  const sheet = sheetSize(sheetRecord);
  const views = placeViews(drawing, sheet);
  const annotations = (drawing.annotations ?? []).map((a) => {
    const drawn = a.kind === "note" || a.kind === "revision_table";
    return {
      id: a.id,
      status: drawn ? "ok" : "dangling",
      text: a.kind === "note" ? String(a.text ?? "") : "",
      message: drawn ? "" : NO_GEOMETRY,
      candidates: [],
    };
  });
  const layout: Rec = {
    sheet,
    views: views.map(({ id, box, position, scale, center }) => ({ id, box, position, scale, center })),
    annotations,
    issues: [],
  };
  if (withSvg) layout.svg = sheetSvg(drawing, sheet, views, previewIds);
  return layout;
}

function sheetSvg(
  drawing: Drawing,
  sheet: { width: number; height: number },
  views: Placed[],
  preview: Set<string>,
): string {
  const { width: W, height: H } = sheet;
  const y = (paper: number) => round(H - paper);
  const parts: string[] = [];
  parts.push(
    `<rect x="10" y="10" width="${round(W - 20)}" height="${round(H - 20)}" fill="none" stroke="#222" stroke-width="0.5"/>`,
  );
  for (const v of views) {
    const [x0, y0, x1, y1] = v.box;
    const cls = preview.has(v.id) ? "view preview" : "view";
    parts.push(
      `<g data-id="${escape(v.id)}" class="${cls}">` +
        `<rect x="${x0}" y="${y(y1)}" width="${round(x1 - x0)}" height="${round(y1 - y0)}" fill="#fff" fill-opacity="0.01" stroke="#555" stroke-width="0.35" stroke-dasharray="3 1.5"/>` +
        `<text x="${v.position[0]}" y="${y(v.position[1])}" font-size="3.5" text-anchor="middle" fill="#555">${escape(v.kind)}</text>` +
        `<text x="${x0}" y="${round(y(y0) + 5)}" font-size="3.5" fill="#222">${escape(v.label)}</text>` +
        `</g>`,
    );
  }
  for (const a of drawing.annotations ?? []) {
    if (a.kind === "note" && Array.isArray(a.position))
      parts.push(
        `<g data-id="${escape(a.id)}" class="note"><text x="${Number(a.position[0])}" y="${y(Number(a.position[1]))}" font-size="3.5" fill="#222">${escape(a.text)}</text></g>`,
      );
    if (a.kind === "revision_table") {
      const rows = (Array.isArray(a.rows) ? a.rows : []) as Rec[];
      const lines = rows.map(
        (row, i) =>
          `<text x="${round(W - 188)}" y="${round(16 + 5 * (i + 1))}" font-size="3" fill="#222">${escape(row.rev)}  ${escape(row.date)}  ${escape(row.description)}</text>`,
      );
      parts.push(
        `<g data-id="${escape(a.id)}" class="revisions"><rect x="${round(W - 190)}" y="12" width="178" height="${5 * rows.length + 6}" fill="none" stroke="#222" stroke-width="0.35"/>${lines.join("")}</g>`,
      );
    }
  }
  const fields = ((drawing.title_block as Rec | undefined)?.fields ?? {}) as Rec;
  const block = [
    `<rect x="${round(W - 190)}" y="${round(H - 52)}" width="180" height="42" fill="none" stroke="#222" stroke-width="0.5"/>`,
    `<text x="${round(W - 186)}" y="${round(H - 44)}" font-size="5" fill="#222">${escape(fields.title || drawing.name)}</text>`,
    ...TITLE_ROWS.slice(1).map(
      ([key, label], i) =>
        `<text x="${round(W - 186 + (i % 2) * 90)}" y="${round(H - 36 + Math.floor(i / 2) * 6)}" font-size="3" fill="#444">${escape(label)}: ${escape(fields[key] ?? "")}</text>`,
    ),
    `<text x="${round(W - 186)}" y="${round(H - 14)}" font-size="3" fill="#444">Scale ${escape((drawing.sheet as Rec | undefined)?.scale ?? "1:1")}  ${escape((drawing.sheet as Rec | undefined)?.size ?? "A3")}</text>`,
  ];
  parts.push(`<g class="title-block">${block.join("")}</g>`);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${W} ${H}" width="${W}mm" height="${H}mm">${parts.join("")}</svg>`;
}

/** Base64 of text, whatever its characters. */
export function base64Text(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}
