// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { RecordTable, type RecordColumn } from "./RecordTable";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Wire {
  id: string;
  from: string;
}

let container: HTMLElement | null = null;
let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  container?.remove();
});

function draw(records: Wire[], columns: RecordColumn<Wire>[]) {
  const seen: string[] = [];
  container = document.createElement("div");
  document.body.append(container);
  const drawn = (root = createRoot(container));
  act(() =>
    drawn.render(
      <RecordTable
        label="Wires"
        records={records}
        recordKey={(w) => w.id}
        columns={columns}
        onEdit={(w) => seen.push("edit " + w.id)}
        onRemove={(w) => seen.push("remove " + w.id)}
      />,
    ),
  );
  return { seen, table: container.querySelector("table") };
}

const wires = [
  { id: "w1", from: "n1:3" },
  { id: "w2", from: "n2:-" },
];

describe("the editable record table", () => {
  it.each<[string, RecordColumn<Wire>[], string[]]>([
    [
      "with headings",
      [
        { header: "Wire", cell: (w) => w.id },
        { header: "From", cell: (w) => w.from },
      ],
      ["Wire", "From", ""],
    ],
    ["without headings", [{ cell: (w) => w.id + ": " + w.from, className: "w-full" }], []],
  ])("draws a row per record %s, each ending in Edit and Remove", (_case, columns, headings) => {
    const { table } = draw(wires, columns);
    expect(table?.getAttribute("aria-label")).toBe("Wires");
    expect([...table!.querySelectorAll("th")].map((th) => th.textContent)).toEqual(headings);
    const rows = [...table!.querySelectorAll("tbody tr")];
    expect(rows.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent))).toEqual(
      wires.map((w) => [...columns.map((c) => String(c.cell(w))), "EditRemove"]),
    );
  });

  it("hands the record of the pressed row to Edit or Remove", () => {
    const { table, seen } = draw(wires, [{ cell: (w) => w.id }]);
    const buttons = [...table!.querySelectorAll("button")];
    act(() => buttons[1].click());
    act(() => buttons[2].click());
    expect(seen).toEqual(["remove w1", "edit w2"]);
  });

  it("draws nothing without records", () => {
    expect(draw([], [{ cell: (w) => w.id }]).table).toBeNull();
  });
});
