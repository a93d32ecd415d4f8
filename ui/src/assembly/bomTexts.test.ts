import { describe, expect, it } from "vitest";
import {
  bomExportName,
  costRollupText,
  massText,
  parsePrice,
  parseRawStock,
  parseTimes,
  priceText,
  rawStockText,
  timeModeText,
  timeModeTip,
  timesText,
  timeText,
  type Price,
  type RawStock,
  type Times,
} from "./bomTexts";
import { interferenceSummary, pairText, type InterferenceAnswer } from "./interferenceTexts";

describe("price text", () => {
  it.each<[string, Price | null, string | null]>([
    [
      "8,5 eur/kg; 10: 7",
      { price: 8.5, currency: "EUR", unit: "kg", breaks: [{ quantity: 10, price: 7 }] },
      "8.5 EUR/kg; 10+ 7",
    ],
    ["6", { price: 6, currency: "EUR", unit: null, breaks: [] }, "6 EUR"],
    [
      "2.5 usd/pc; 100+ 2; 10 2,25",
      {
        price: 2.5,
        currency: "USD",
        unit: null,
        breaks: [
          { quantity: 10, price: 2.25 },
          { quantity: 100, price: 2 },
        ],
      },
      "2.5 USD; 10+ 2.25; 100+ 2",
    ],
    ["0.1234567 chf/m", { price: 0.123457, currency: "CHF", unit: "m", breaks: [] }, "0.123457 CHF/m"],
    [" ; ", null, null],
  ])("%j", (text, value, shown) => {
    const parsed = parsePrice(text);
    expect(parsed).toEqual({ ok: true, value });
    if (value) expect(priceText(value)).toBe(shown);
  });

  it.each([
    ["6 EUR; ten", '"ten": expected a quantity break like 10+ 4.5'],
    ["cheap", '"cheap": expected e.g. 6 EUR or 8.5 EUR/kg'],
    ["6 EUR/litre", '"6 EUR/litre": expected e.g. 6 EUR or 8.5 EUR/kg'],
    ["EUR", "no price"],
  ])("%j fails", (text, error) => {
    expect(parsePrice(text)).toEqual({ ok: false, error });
  });
});

describe("raw stock text", () => {
  it.each<[string, RawStock, string]>([
    ["Round Ø25 x 60", { kind: "round", diameter: 25, length: 60 }, "round Ø25 x 60"],
    ["square 20×300", { kind: "square", width: 20, length: 300 }, "square 20 x 300"],
    ["plate 5 * 100 * 2,5", { kind: "plate", thickness: 5, width: 100, length: 2.5 }, "plate 5 x 100 x 2.5"],
  ])("%j", (text, stock, shown) => {
    expect(parseRawStock(text)).toEqual({ ok: true, value: stock });
    expect(rawStockText(stock)).toBe(shown);
  });

  it.each([
    ["  ", null],
    ["flat 10 x 20", "flat needs 3 sizes"],
    ["tube 10 x 20", "start with round, square, flat, plate or sheet"],
    ["round 0 x 20", "sizes must be positive numbers (mm)"],
    ["round ten x 20", "sizes must be positive numbers (mm)"],
  ])("%j", (text, error) => {
    expect(parseRawStock(text)).toEqual(error === null ? { ok: true, value: null } : { ok: false, error });
  });
});

describe("times text", () => {
  it.each<[string, boolean, Times, string]>([
    [
      "1 h 30 min mounting; 90",
      false,
      { mounting: 5400, manufacturing: 5400 },
      "90.00 min; 90.00 min mounting",
    ],
    ["45 s", true, { mounting: 45 }, "45.0 s"],
    [
      "2 hr fertigung; 10 sec sonst",
      true,
      { manufacturing: 7200, other: 10 },
      "2.00 h manufacturing; 10.0 s other",
    ],
    ["0.0004 s", false, { manufacturing: 0 }, "0.0 s"],
    ["", false, {}, ""],
  ])("%j", (text, isAssembly, times, shown) => {
    expect(parseTimes(text, isAssembly)).toEqual({ ok: true, value: times });
    expect(timesText(times, isAssembly)).toBe(shown);
  });

  it.each([
    ["5 parsecs", '"parsecs": units are s, min or h'],
    ["1 h; 2 h", "manufacturing given twice"],
    ["mounting", '"mounting": expected e.g. 12 min or 1 h 30 min mounting'],
    ["1 h and more", '"1 h and more": expected e.g. 12 min or 1 h 30 min mounting'],
  ])("%j fails", (text, error) => {
    expect(parseTimes(text, false)).toEqual({ ok: false, error });
  });

  it.each([
    [90, "90.0 s"],
    [5400, "90.00 min"],
    [7200, "2.00 h"],
  ])("time %d s", (seconds, shown) => expect(timeText(seconds)).toBe(shown));

  it.each([
    ["average", 60, 0, 4, null, "average per piece"],
    ["instances", 90, 4, 4, "instances: ⌀ 90.0 s/pc (4 own)", "every instance has its own time"],
    ["mixed", 600, 1, 3, "mixed: ⌀ 10.00 min/pc (1 own)", "some instances have their own time"],
  ])("mode %s at %d s per piece, %d of %d own", (mode, perPiece, own, instances, text, tip) => {
    expect(timeModeText(mode, perPiece, own)).toBe(text);
    expect(timeModeTip(mode, own, instances)).toBe(tip);
  });
});

describe("masses, costs and the export name", () => {
  it.each([
    [1500, "1.500 kg"],
    [12.34, "12.3 g"],
    [999.96, "1000.0 g"],
  ])("mass %d g", (grams, shown) => expect(massText(grams)).toBe(shown));

  it("rolls up costs per currency with the unpriced count", () => {
    expect(costRollupText({ EUR: 12.5, USD: 3 }, 2)).toBe("12.50 EUR + 3.00 USD (+2 unpriced)");
    expect(costRollupText({ EUR: 4 }, 0)).toBe("4.00 EUR");
  });

  it.each([
    ["A/B", "flat", "csv", "A_B-bom-flat.csv"],
    ["C:\\x", "structured", "xlsx", "C:_x-bom-structured.xlsx"],
    [null, "single_level", "csv", "bom-bom-single_level.csv"],
  ] as const)("%j %s %s", (name, view, format, file) => expect(bomExportName(name, view, format)).toBe(file));
});

describe("interference texts", () => {
  const answer = (fields: Partial<InterferenceAnswer>): InterferenceAnswer => ({
    pairs: [],
    instances: 0,
    total_volume: 0,
    bodies: 4,
    ...fields,
  });

  it.each([
    [
      answer({ instances: 2, total_volume: 12.5, touching: [{}] }),
      "2 interfering component pair(s), 12.50 mm³, 1 touching",
    ],
    [answer({}), "No interference (4 bodies)"],
    [answer({ touching: [] }), "No interference (4 bodies), 0 touching"],
  ])("%#", (value, summary) => expect(interferenceSummary(value)).toBe(summary));

  it("names pairs by their occurrence paths without the root, else by the given names", () => {
    const doc = {
      occurrences: [
        { id: "o1", name: "Frame", component_id: "c1", parent_component: null },
        { id: "o2", name: "<b>Bolt</b>", component_id: "c2", parent_component: "c1" },
      ],
    };
    const pair = { a: "b1", b: "b2", name_b: "Plate", occurrence_a: "o1/o2", volume: 0.125 };
    expect(pairText(doc as never, pair)).toEqual({
      names: "Frame ▸ <b>Bolt</b> ↔ Plate",
      volume: "0.13 mm³",
    });
  });
});
