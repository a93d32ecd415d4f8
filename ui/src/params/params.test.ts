import { afterEach, describe, expect, it, vi } from "vitest";
import type { ConfigurationRow, ConfigurationTable, Document, Occurrence, Parameter } from "../schema";
import {
  addColumnOp,
  configurationScopes,
  featureOptions,
  includeOp,
  occurrenceOptions,
  parameterOptions,
  tableColumns,
  valueOp,
} from "./configurationCells";
import { loadLinkedChoices } from "./OccurrenceDialog";
import { occurrenceOp, overrideNote, overrideRows, ownConfigurationChoices } from "./occurrenceOverrides";
import {
  defaultNewScope,
  draftValue,
  emptyNewParameter,
  expressionPreviewOp,
  isDerived,
  newParameterScopes,
  newRowErrorPlace,
  newRowValue,
  paramCreateOp,
  paramKey,
  paramSections,
  paramSetOp,
  parseStep,
  rangeState,
  rangeWarning,
  sourceChange,
  STEP_ERROR,
} from "./paramRules";
import { CONFIGURATION_PREVIEW_MS, DebouncedPreview, PARAMETER_PREVIEW_MS } from "./previewTimer";

const param = (name: string, expression: string, more: Partial<Parameter> = {}): Parameter => ({
  name,
  expression,
  unit: "mm",
  ...more,
});

// The root holds Arm (cA) with Bolt (cB) inside; Linked (cL) comes from another file.
const DOC: Document = {
  schema_version: 1,
  id: "d1",
  name: "Bracket",
  components: [
    { id: "cA", name: "Arm" },
    { id: "cB", name: "Bolt" },
    { id: "cL", name: "Linked", source: { path: "/parts/l.talvo", revision: null } },
  ],
  occurrences: [
    { id: "oA", component_id: "cA", name: "Arm 1", parent_component: null },
    { id: "oB", component_id: "cB", name: "bolt", parent_component: "cA", parameters: { len: "12" } },
  ],
  features: [
    {
      id: "sk",
      name: "Sketch1",
      inputs: { type: "sketch" },
      created_by: { kind: "user", id: "u" },
      component: "cA",
    },
    {
      id: "ex",
      name: "Extrude1",
      inputs: { type: "extrude" },
      created_by: { kind: "user", id: "u" },
      component: "cA",
    },
    { id: "rx", name: "RootCut", inputs: { type: "extrude" }, created_by: { kind: "user", id: "u" } },
  ],
  parameters: [
    param("width", "40 mm", { value: 40, comment: "overall" }),
    param("half", "width / 2", { value: 20 }),
    param("count", "3", { unit: "", value: 3 }),
    param("len", "10", { component: "cB", value: 10, exposed: true }),
    param("hidden", "2", { component: "cB", value: 2 }),
    param("reach", "width + 5", { component: "cA", value: 45 }),
  ],
};

describe("range state of a parameter", () => {
  it.each([
    ["at the max", 10, null, 10, null],
    ["a hair above the max", 10 + 1e-10, null, 10, null],
    ["above the max", 10.001, null, 10, "above max 10 mm"],
    ["below the min", 1.9, 2, null, "below min 2 mm"],
    ["a hair below the min", 2 - 1e-10, 2, null, null],
    ["a large bound's hair", 1e9 + 0.5, null, 1e9, null],
    ["no value", null, 2, 10, null],
  ])("%s", (_, value, min, max, warning) => {
    const p = param("w", "1", { value, min_value: min, max_value: max });
    expect(rangeWarning(p)).toBe(warning);
    expect(rangeState(p) === null).toBe(warning === null);
  });

  it("shows the bound in the parameter's unit", () => {
    const p = param("a", "1", { unit: "deg", value: Math.PI, max_value: Math.PI / 2 });
    expect(rangeWarning(p)).toBe("above max 90°");
  });
});

describe("the step field", () => {
  it.each([
    ["", 0],
    ["  ", 0],
    ["0", 0],
    ["0.5", 0.5],
    [" 2 ", 2],
    ["1e-3", 0.001],
  ])("%j is the step %d", (text, step) => {
    expect(parseStep(text)).toEqual({ step });
  });

  it.each(["-1", "abc", "1,5", "Infinity", "NaN", "0x10", "1e400"])("%j is refused", (text) => {
    expect(parseStep(text)).toEqual({
      error: { code: "invalid_value", message: STEP_ERROR, path: ["step"] },
    });
  });
});

describe("drafts", () => {
  it("keys a parameter by its component and name", () => {
    expect([paramKey(null, "width"), paramKey("cA", "reach")]).toEqual(["width", "cA.reach"]);
  });

  it.each([
    ["width / 2", "20 mm", false],
    ["width * 3", "120 mm", false],
    ["foo", "unknown name foo", true],
    ["half * 2", "cycle: half -> half", true],
    ["1 deg", "expected a length (mm), got an angle", true],
  ])("a draft of half = %j shows %j", (expression, text, error) => {
    expect(draftValue(DOC, null, { name: "half", expression, unit: "mm" })).toEqual({ text, error });
  });

  it("evaluates a component's draft in its own scope, parents included", () => {
    expect(draftValue(DOC, "cA", { name: "reach", expression: "width / 4", unit: "cm" })).toEqual({
      text: "1 cm",
      error: false,
    });
  });

  it("lets the other parameters of the scope see the draft", () => {
    // half follows width: a draft of width that uses half is a cycle.
    expect(draftValue(DOC, null, { name: "width", expression: "half + 1", unit: "mm" }).text).toBe(
      "cycle: width -> half -> width",
    );
  });

  it("gives the new row's value, blank while its expression is", () => {
    const row = { ...emptyNewParameter(null), name: "third", expression: "width / 2" };
    expect(newRowValue(DOC, null, row)).toEqual({ text: "20 mm", error: false });
    expect(newRowValue(DOC, null, { ...row, expression: " " })).toBeNull();
    // A taken or blank name is evaluated under a name of its own.
    expect(newRowValue(DOC, null, { ...row, name: "width" })?.text).toBe("20 mm");
    expect(newRowValue(DOC, null, { ...row, name: "" })?.text).toBe("20 mm");
  });

  it.each([
    ["the stored text", "width / 2", null],
    ["a blank text", "  ", null],
    ["a text that fails here", "foo", null],
    ["a new text", "width / 4", { op: "param.set", name: "half", expression: "width / 4" }],
  ])("previews %s as %j", (_, text, op) => {
    const half = DOC.parameters![1];
    expect(expressionPreviewOp(DOC, half, text)).toEqual(op);
  });

  it("names the component of a scoped parameter in its ops", () => {
    expect(paramSetOp(DOC.parameters![5], { unit: "cm" })).toEqual({
      op: "param.set",
      name: "reach",
      component: "cA",
      unit: "cm",
    });
  });
});

describe("parameter rows and the new row", () => {
  it("calls a parameter that uses a name derived", () => {
    expect(DOC.parameters!.map(isDerived)).toEqual([false, true, false, false, false, true]);
  });

  it.each([
    ["SPEC", "p. 4", { source: { kind: "SPEC", text: "p. 4" } }],
    ["—", "p. 4", { clear_source: true }],
  ])("source %s sends %j", (kind, note, change) => {
    expect(sourceChange(kind, note)).toEqual(change);
  });

  it("offers every component that is not linked when names are scoped", () => {
    expect(newParameterScopes(DOC).map((c) => c?.id ?? null)).toEqual([null, "cA", "cB"]);
    expect(newParameterScopes({ ...DOC, name_scopes: 1 })).toEqual([null]);
  });

  it.each([
    [null, null, null],
    ["cB", "cA", "cB"],
    [null, "cA", "cA"],
    ["cL", null, null],
  ])("starts the new row in scope %j/%j as %j", (requested, active, scope) => {
    expect(defaultNewScope(DOC, requested, active)).toBe(scope);
  });

  it("builds param.create from the row", () => {
    const row = {
      ...emptyNewParameter("cA"),
      name: " depth ",
      expression: " 5 mm ",
      unit: "cm" as const,
      exposed: true,
      sourceKind: "STD",
      sourceNote: "ISO 4762",
      comment: "c",
    };
    expect(paramCreateOp(row)).toEqual({
      op: "param.create",
      name: "depth",
      expression: "5 mm",
      unit: "cm",
      source: { kind: "STD", text: "ISO 4762" },
      comment: "c",
      component: "cA",
      exposed: true,
    });
    expect(paramCreateOp({ ...emptyNewParameter(null), name: "w", expression: "1" })).toEqual({
      op: "param.create",
      name: "w",
      expression: "1",
      unit: "mm",
      comment: "",
    });
  });

  it.each([
    [["name"], "name"],
    [["expression", 0], "expression"],
    [["unit"], "row"],
    [undefined, "row"],
  ])("puts an error with path %j under %s", (path, place) => {
    expect(newRowErrorPlace({ path })).toBe(place);
  });

  it("lists the document, scopes with parameters and the new row's scope", () => {
    const titles = (s: ReturnType<typeof paramSections>) =>
      s.map((x) => [x.tableName, x.rows.map((r) => r.name)]);
    expect(titles(paramSections(DOC, { only: null, newScope: null, filter: "" }))).toEqual([
      ["Document parameters", ["width", "half", "count"]],
      ["Arm parameters", ["reach"]],
      ["Bolt parameters", ["len", "hidden"]],
    ]);
    const empty = { ...DOC, parameters: [] };
    expect(titles(paramSections(empty, { only: null, newScope: "cB", filter: "" }))).toEqual([
      ["Document parameters", []],
      ["Bolt parameters", []],
    ]);
    expect(titles(paramSections(DOC, { only: "cB", newScope: null, filter: "" }))).toEqual([
      ["Bolt parameters", ["len", "hidden"]],
    ]);
    // The filter matches names and comments, in any case.
    expect(titles(paramSections(DOC, { only: null, newScope: null, filter: "OVER" }))[0]).toEqual([
      "Document parameters",
      ["width"],
    ]);
  });
});

describe("previews wait for the typing to stop", () => {
  afterEach(() => void vi.useRealTimers());

  it.each([
    ["parameters", PARAMETER_PREVIEW_MS, 300],
    ["configurations", CONFIGURATION_PREVIEW_MS, 250],
  ])("%s: one preview %d ms after the last change", (_, delay, expected) => {
    vi.useFakeTimers();
    expect(delay).toBe(expected);
    const shown: string[] = [];
    const timer = new DebouncedPreview<string>(delay, {
      preview: (op) => shown.push(op),
      clear: () => shown.push("clear"),
    });
    timer.change("a");
    vi.advanceTimersByTime(delay - 1);
    timer.change("ab");
    vi.advanceTimersByTime(delay - 1);
    expect(shown).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual(["ab"]);
    // A change to nothing clears at once and drops a waiting preview.
    timer.change("abc");
    timer.change(null);
    vi.advanceTimersByTime(delay * 2);
    expect(shown).toEqual(["ab", "clear"]);
  });
});

describe("configuration cells", () => {
  const row: ConfigurationRow = {
    id: "r1",
    name: "A",
    values: { width: "40 mm" },
    suppressed: [],
    suppressed_occurrences: ["oX"],
  };
  const table: ConfigurationTable = {
    component: "cA",
    active: "r1",
    rows: [row],
    parameters: ["reach"],
    features: ["ex"],
    materials: [],
    properties: ["designation"],
    occurrences: ["oB"],
  };

  it("sends null for an emptied parameter cell", () => {
    expect(valueOp(row, "width", "  ")).toEqual({
      op: "configuration.edit",
      configuration_id: "r1",
      values: { width: null },
    });
    expect(valueOp(row, "width", "50 mm").values).toEqual({ width: "50 mm" });
  });

  it.each([
    [false, ["oX", "oB"]],
    [true, ["oX"]],
  ])("include bolt ticked %s leaves suppressed occurrences %j", (included, list) => {
    expect(includeOp(row, "oB", included)).toEqual({
      op: "configuration.edit",
      configuration_id: "r1",
      suppressed_occurrences: list,
    });
  });

  it("heads the columns by kind", () => {
    expect(tableColumns(DOC, table).map((c) => c.header)).toEqual([
      "reach",
      "Suppress Extrude1",
      "designation",
      "Include bolt",
    ]);
  });

  it("offers what is not a column yet, sketches left out", () => {
    expect(parameterOptions(DOC, table)).toEqual([]);
    expect(parameterOptions(DOC, { ...table, parameters: [] })).toEqual([
      { id: "reach", label: "reach", description: "width + 5" },
    ]);
    expect(featureOptions(DOC, table, "features")).toEqual([]);
    expect(featureOptions(DOC, table, "materials")).toEqual([{ id: "ex", label: "Extrude1" }]);
    expect(occurrenceOptions(DOC, { ...table, occurrences: [] })).toEqual([{ id: "oB", label: "bolt" }]);
    expect(addColumnOp(table, "materials", "ex")).toEqual({
      op: "configuration.set_columns",
      component: "cA",
      materials: ["ex"],
    });
  });

  it("lists the document and the components that are not linked", () => {
    expect(configurationScopes(DOC)).toEqual([
      { id: null, label: "Bracket (document)" },
      { id: "cA", label: "Arm" },
      { id: "cB", label: "Bolt" },
    ]);
  });
});

describe("occurrence overrides", () => {
  const bolt = DOC.occurrences![1] as Occurrence;

  it.each([
    ["nothing changed", { len: "12" }, null, null],
    ["the same text with blanks", { len: " 12 " }, null, null],
    ["a new override", { len: "14" }, null, { len: "14" }],
    ["an emptied override", { len: "" }, null, { len: null }],
    ["an untouched empty field", { len: "12", hidden: "" }, null, null],
    ["a configuration", { len: "12" }, "r2", {}],
  ])("%s", (_, fields, configuration, parameters) => {
    const op = occurrenceOp(bolt, fields, configuration);
    if (parameters === null) expect(op).toBeNull();
    else
      expect(op).toEqual({
        op: "occurrence.set_parameters",
        occurrence_id: "oB",
        parameters,
        ...(configuration ? { configuration } : {}),
      });
  });

  it("lists exposed parameters and reads typed overrides in the parent's scope", () => {
    const rows = overrideRows(DOC, bolt, DOC.components![1]);
    expect(rows.map((r) => r.name)).toEqual(["len"]);
    expect(overrideNote(DOC, bolt, rows[0], "")).toEqual({ text: "default 10 mm", error: false });
    // The parent is Arm, whose scope sees reach and the root's width.
    expect(overrideNote(DOC, bolt, rows[0], "reach - width")).toEqual({ text: "= 5 mm", error: false });
    expect(overrideNote(DOC, bolt, rows[0], "nope")).toEqual({ text: "unknown name nope", error: true });
  });

  it("offers the component's own configurations with the active one named", () => {
    const doc: Document = {
      ...DOC,
      configurations: [
        {
          component: "cB",
          active: "s",
          rows: [
            { id: "s", name: "Short" },
            { id: "l", name: "Long" },
          ],
        },
      ],
    };
    expect(ownConfigurationChoices(doc, "cB").map((c) => c.label)).toEqual([
      "Component default (Short)",
      "Short",
      "Long",
    ]);
    expect(ownConfigurationChoices(DOC, "cB")).toEqual([]);
  });

  it("falls back to a configuration id field when component.configurations fails", async () => {
    const refused = await loadLinkedChoices(() => Promise.reject(new Error("gone")), "d1", "cL");
    expect(refused).toEqual({ kind: "field" });
    const answered = await loadLinkedChoices(
      (method, params) => {
        expect([method, params]).toEqual(["component.configurations", { doc_id: "d1", component_id: "cL" }]);
        return Promise.resolve({
          rows: [
            { id: "m8", name: "M8", designation: "ISO 4762 M8" },
            { id: "m6", name: "M6", designation: "M6" },
          ],
          active: "m8",
        });
      },
      "d1",
      "cL",
    );
    expect(answered).toEqual({
      kind: "choices",
      choices: [
        { id: null, label: "Linked file default (M8)" },
        { id: "m8", label: "M8", description: "ISO 4762 M8" },
        { id: "m6", label: "M6" },
      ],
    });
  });
});
