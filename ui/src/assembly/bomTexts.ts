// What a person types into the bill of materials and what it shows back:
// prices with quantity breaks, raw stock, times per kind, masses and the
// export's file name. Parsers answer either the value or the error text that
// becomes the field's tooltip.

export type Parsed<T> = { ok: true; value: T } | { ok: false; error: string };

const ok = <T>(value: T): Parsed<T> => ({ ok: true, value });
const fail = <T>(error: string): Parsed<T> => ({ ok: false, error });

const quoted = (text: string) => '"' + text + '"';

/** Six decimals at most, without trailing zeros. */
const round6 = (value: number) => Number(value.toFixed(6));

const NUMBER = String.raw`(\d+(?:[.,]\d*)?|[.,]\d+)`;
const toNumber = (text: string) => Number(text.replace(",", "."));

// ---- Prices ----

export interface PriceBreak {
  quantity: number;
  price: number;
}

export interface Price {
  price: number | null;
  currency: string;
  /** "kg" or "m"; a price per piece carries none. */
  unit: string | null;
  breaks: PriceBreak[];
}

const PRICE_PART = new RegExp(String.raw`^${NUMBER}?\s*([a-z]{3})?\s*(?:/\s*([a-z]+))?$`, "i");
const BREAK_PART = new RegExp(String.raw`^(\d+)\s*\+?\s*:?\s*${NUMBER}$`);
const PRICE_UNITS: Record<string, string | null> = { piece: null, pc: null, kg: "kg", m: "m" };

/** A component's price text; null means the price is cleared. */
export function parsePrice(text: string): Parsed<Price | null> {
  const parts = text
    .split(";")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  if (parts.length === 0) return ok(null);
  const [first, ...rest] = parts;
  const head = PRICE_PART.exec(first!);
  const unitText = head?.[3]?.toLowerCase();
  if (
    !head ||
    (head[1] === undefined && head[2] === undefined && head[3] === undefined) ||
    (unitText !== undefined && !(unitText in PRICE_UNITS))
  )
    return fail(quoted(first!) + ": expected e.g. 6 EUR or 8.5 EUR/kg");
  const breaks: PriceBreak[] = [];
  for (const part of rest) {
    const match = BREAK_PART.exec(part);
    if (!match) return fail(quoted(part) + ": expected a quantity break like 10+ 4.5");
    breaks.push({ quantity: Number(match[1]), price: round6(toNumber(match[2]!)) });
  }
  const price = head[1] !== undefined ? round6(toNumber(head[1])) : null;
  if (price === null && breaks.length === 0) return fail("no price");
  breaks.sort((a, b) => a.quantity - b.quantity);
  return ok({
    price,
    currency: head[2]?.toUpperCase() ?? "EUR",
    unit: unitText !== undefined ? (PRICE_UNITS[unitText] ?? null) : null,
    breaks,
  });
}

export function priceText(price: Price): string {
  const head = [price.price !== null ? String(round6(price.price)) : null, price.currency]
    .filter((part) => part !== null)
    .join(" ");
  const parts = [head + (price.unit ? "/" + price.unit : "")];
  for (const item of price.breaks) parts.push(item.quantity + "+ " + round6(item.price));
  return parts.join("; ");
}

// ---- Raw stock ----

export type RawStock =
  | { kind: "round"; diameter: number; length: number }
  | { kind: "square"; width: number; length: number }
  | { kind: "flat" | "plate" | "sheet"; thickness: number; width: number; length: number };

const STOCK_KINDS = ["round", "square", "flat", "plate", "sheet"] as const;

/** A part's raw stock text; null means the stock is cleared. */
export function parseRawStock(text: string): Parsed<RawStock | null> {
  const trimmed = text.trim().toLowerCase();
  if (trimmed === "") return ok(null);
  const kind = STOCK_KINDS.find((name) => trimmed.startsWith(name + " "));
  if (!kind) return fail("start with round, square, flat, plate or sheet");
  const rest = trimmed.slice(kind.length).replace(/[ø⌀]/g, "");
  const sizes = rest.split(/[x×*]/).map((size) => size.trim());
  const values = sizes.map((size) => (/^\d*[.,]?\d+$|^\d+[.,]?$/.test(size) ? toNumber(size) : NaN));
  if (values.some((value) => !(value > 0))) return fail("sizes must be positive numbers (mm)");
  const count = kind === "round" || kind === "square" ? 2 : 3;
  if (values.length !== count) return fail(kind + " needs " + count + " sizes");
  const [a, b, c] = values as [number, number, number];
  if (kind === "round") return ok({ kind, diameter: a, length: b });
  if (kind === "square") return ok({ kind, width: a, length: b });
  return ok({ kind, thickness: a, width: b, length: c });
}

export function rawStockText(stock: RawStock): string {
  switch (stock.kind) {
    case "round":
      return "round Ø" + stock.diameter + " x " + stock.length;
    case "square":
      return "square " + stock.width + " x " + stock.length;
    default:
      return stock.kind + " " + stock.thickness + " x " + stock.width + " x " + stock.length;
  }
}

// ---- Times ----

export type TimeKind = "manufacturing" | "mounting" | "other";
export type Times = Partial<Record<TimeKind, number>>;

const TIME_KINDS: readonly TimeKind[] = ["manufacturing", "mounting", "other"];
const KIND_WORDS: Record<string, TimeKind> = {
  manufacturing: "manufacturing",
  mfg: "manufacturing",
  fertigung: "manufacturing",
  mounting: "mounting",
  mount: "mounting",
  montage: "mounting",
  other: "other",
  sonst: "other",
};
const TIME_UNITS: Record<string, number> = { s: 1, sec: 1, min: 60, m: 60, h: 3600, hr: 3600 };

/** The kind a time without one counts as. */
export const defaultTimeKind = (isAssembly: boolean): TimeKind => (isAssembly ? "mounting" : "manufacturing");

const round3 = (value: number) => Math.round(value * 1000) / 1000;

const AMOUNT = new RegExp(String.raw`^${NUMBER}\s*([a-zµ]*)\s*`);

/** The seconds of "1 h 30 min" or an error; null when the text is no sum of amounts. */
function parseAmounts(text: string): Parsed<number> | null {
  let rest = text.trim();
  if (rest === "") return null;
  let seconds = 0;
  while (rest !== "") {
    const match = AMOUNT.exec(rest);
    if (!match) return null;
    const unit = match[2]!;
    const factor = unit === "" ? 60 : TIME_UNITS[unit];
    if (factor === undefined) return fail(quoted(unit) + ": units are s, min or h");
    seconds += toNumber(match[1]!) * factor;
    rest = rest.slice(match[0].length);
  }
  return ok(seconds);
}

/** A times text; an empty text gives no times at all. */
export function parseTimes(text: string, isAssembly: boolean): Parsed<Times> {
  const parts = text
    .toLowerCase()
    .split(";")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const times: Times = {};
  for (const part of parts) {
    const words = part.split(/\s+/);
    const named = KIND_WORDS[words[words.length - 1]!];
    const kind = named ?? defaultTimeKind(isAssembly);
    const amounts = parseAmounts(named ? words.slice(0, -1).join(" ") : part);
    if (amounts === null) return fail(quoted(part) + ": expected e.g. 12 min or 1 h 30 min mounting");
    if (!amounts.ok) return amounts;
    if (times[kind] !== undefined) return fail(kind + " given twice");
    times[kind] = round3(amounts.value);
  }
  return ok(times);
}

/** A time: seconds below two minutes, minutes below two hours, then hours. */
export function timeText(seconds: number): string {
  if (seconds < 120) return seconds.toFixed(1) + " s";
  if (seconds < 7200) return (seconds / 60).toFixed(2) + " min";
  return (seconds / 3600).toFixed(2) + " h";
}

export function timesText(times: Times, isAssembly: boolean): string {
  const fallback = defaultTimeKind(isAssembly);
  return TIME_KINDS.filter((kind) => times[kind] !== undefined && times[kind] !== null)
    .map((kind) => timeText(times[kind]!) + (kind === fallback ? "" : " " + kind))
    .join("; ");
}

export const TIME_MODE_TIPS = {
  average: "average per piece",
  every: "every instance has its own time",
  some: "some instances have their own time",
} as const;

/** A time per piece where instances have their own: mode + ": ⌀ " + time + "/pc (" + own count + " own)"; none for "average". */
export function timeModeText(mode: string, perPiece: number, overridden: number): string | null {
  if (mode === "average") return null;
  return mode + ": ⌀ " + timeText(perPiece) + "/pc (" + overridden + " own)";
}

/** What the time mode means for a row of so many instances, so many of them with their own time. */
export function timeModeTip(mode: string, overridden: number, instances: number): string {
  if (mode === "average") return TIME_MODE_TIPS.average;
  return instances > 0 && overridden >= instances ? TIME_MODE_TIPS.every : TIME_MODE_TIPS.some;
}

// ---- Masses, costs and the export ----

/** Kilograms from 1,000 g on, else grams. */
export function massText(grams: number): string {
  return grams >= 1000 ? (grams / 1000).toFixed(3) + " kg" : grams.toFixed(1) + " g";
}

/** A roll-up of amounts per currency, with the count of unpriced items when some are missing. */
export function costRollupText(total: Record<string, number>, missing: number): string {
  const amounts = Object.entries(total)
    .map(([currency, amount]) => amount.toFixed(2) + " " + currency)
    .join(" + ");
  return amounts + (missing > 0 ? " (+" + missing + " unpriced)" : "");
}

export type BomView = "flat" | "structured" | "single_level";

/** The suggested file name of an export: no separators from the document's name. */
export function bomExportName(
  documentName: string | null | undefined,
  view: BomView,
  format: "csv" | "xlsx",
): string {
  const base = documentName && documentName.trim() !== "" ? documentName.replace(/[/\\]/g, "_") : "bom";
  return base + "-bom-" + view + "." + format;
}
