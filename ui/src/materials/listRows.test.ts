import { describe, expect, it } from "vitest";
import { readMaterialList, readMaterialRow } from "./listRows";

const base = { id: "user:steel", name: "Steel", scope: "user" };

describe("material list rows from the backend", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["a name that is an object", { name: { en: "Steel" } }, { name: "user:steel" }],
    ["a category that is text", { category: "metal / steel" }, { category: ["metal", "steel"] }],
    ["a category list with a number", { category: ["metal", 3] }, { category: ["metal"] }],
    ["aliases that are a number", { aliases: 42 }, { aliases: undefined }],
    ["aliases that are one text", { aliases: "mild steel" }, { aliases: ["mild steel"] }],
    ["designations [null]", { designations: [null] }, { designations: [] }],
    [
      "a designation without a value",
      { designations: [{ system: "EN" }, { system: "EN", value: "S235" }] },
      { designations: [{ system: "EN", value: "S235" }] },
    ],
    ["a colour that is no colour", { color: "url(javascript:x)" }, { color: undefined }],
    ["a density as text", { density: "7.85" }, { density: undefined }],
    ["values with a text", { values: { "mechanical.youngs_modulus": "210" } }, { values: {} }],
    ["an unknown drift", { drift: "elsewhere" }, { drift: undefined }],
    ["an unknown scope", { scope: "cloud" }, { scope: "user" }],
    ["a full designation that is a list", { full_designation: ["S235"] }, { full_designation: undefined }],
    ["flags that are text", { fea: "yes", in_document: 1 }, { fea: undefined, in_document: undefined }],
  ])("reads %s into the row's shape", (_case, fields, expected) => {
    const row = readMaterialRow({ ...base, ...fields });
    expect(row).toMatchObject({
      id: "user:steel",
      ...Object.fromEntries(Object.entries(expected).filter(([, v]) => v !== undefined)),
    });
    for (const [key, value] of Object.entries(expected))
      if (value === undefined) expect(row).not.toHaveProperty(key);
  });

  it.each([
    ["no id", { name: "Steel" }],
    ["an id that is a number", { id: 7 }],
    ["an id without a scope", { id: "steel", scope: "cloud" }],
    ["null", null],
    ["a text", "user:steel"],
  ])("drops a row with %s", (_case, raw) => {
    expect(readMaterialRow(raw)).toBeNull();
  });

  it("keeps a sound row as it is", () => {
    const row = {
      ...base,
      full_designation: "Steel S235JR",
      category: ["metal", "steel"],
      color: "#8a9099",
      density: 7.85,
      values: { "mechanical.youngs_modulus": 210000 },
      fea: true,
      in_document: false,
      drift: "changed",
      aliases: ["S235"],
      designations: [{ system: "EN", value: "S235JR" }],
      condition: "hot rolled",
    };
    expect(readMaterialRow(row)).toEqual(row);
  });

  it.each([
    ["no answer", null, 0, []],
    ["materials that are a record", { materials: { a: base } }, 0, []],
    [
      "problems that are a list and a record",
      { materials: [base, { id: 1 }], user_library_problems: { "a.json": { line: 3 }, "b.json": "bad" } },
      1,
      [
        ["a.json", '{"line":3}'],
        ["b.json", "bad"],
      ],
    ],
    ["problems that are a text", { materials: [base], user_library_problems: "broken" }, 1, []],
  ])("reads a list answer with %s", (_case, answer, rows, problems) => {
    const list = readMaterialList(answer);
    expect(list.rows).toHaveLength(rows);
    expect(list.libraryProblems).toEqual(problems);
  });
});
