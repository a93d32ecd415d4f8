// @vitest-environment jsdom
// The results table of a long run draws only the rows in view, moves its selection by keyboard
// and opens a row's FEA result in the results view; the chosen row's card does too.
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setFeaHost } from "../fea/feaApi";
import { feaState } from "../fea/feaStore";
import { ScriptedHost } from "../fea/scriptedHost";
import type { Job, JobRow, StudyChoice } from "./optimiseRules";
import { ResultsTable, RowCard } from "./ResultsTable";
import { mountRoot, unmountRoot } from "../base/domTesting";

const STUDIES: StudyChoice[] = [{ id: "s1", name: "Bracket load", kind: "static", loadCases: [] }];
const rows: JobRow[] = Array.from({ length: 5000 }, (_, index) => ({
  index,
  ok: index !== 3,
  error: index === 3 ? "regeneration failed" : null,
  values: { t: 1 + index / 1000, "[configuration]": index % 2 },
  metrics: { mass: 10 + index },
  objective: 10 + index,
  ...(index === 1 ? { fea: { s1: "job-1" } } : {}),
}));
const job: Job = {
  job_id: "j1",
  status: "running",
  rows,
  best: rows[2],
  variables: ["t", "[configuration]"],
  columns: ["mass"],
  units: { mass: "g", t: "mm" },
  choices: { "[configuration]": ["Short", "Long"] },
};

let host: ScriptedHost;
let root: Root;
let container: HTMLElement;
let selected: number | null;

function draw() {
  act(() =>
    root.render(
      <ResultsTable
        job={job}
        rows={rows}
        choices={[]}
        studies={STUDIES}
        shown={selected ?? 2}
        selected={selected}
        onSelect={(row) => {
          selected = row;
          draw();
        }}
      />,
    ),
  );
}

const drawnRows = () => [...container.querySelectorAll("tbody tr[aria-rowindex]")];
const cells = (tr: Element) => [...tr.querySelectorAll("td")].map((td) => td.textContent);
const press = (key: string) =>
  act(() => {
    container.firstElementChild!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
  });

beforeEach(() => {
  host = new ScriptedHost().answer("fea.status", (p: unknown) => ({
    job_id: (p as { job_id: string }).job_id,
    study_id: "s1",
    status: "ok",
  }));
  setFeaHost(host);
  feaState().reset();
  selected = null;
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

describe("the results table", () => {
  it("draws the rows in view of five thousand, the best starred, failed rows and row names shown", () => {
    draw();
    expect(container.querySelector("table")?.getAttribute("aria-rowcount")).toBe("5001");
    const drawn = drawnRows();
    expect(drawn.length).toBeLessThan(20);
    expect([...container.querySelectorAll("th")].map((th) => th.textContent)).toEqual([
      "#",
      "t (mm)",
      "configuration",
      "mass (g)",
      "objective",
      "FEA",
    ]);
    expect(cells(drawn[2])).toEqual(["2 ★", "1.002", "Short", "12", "12", ""]);
    expect(cells(drawn[3])).toEqual(["3", "1.003", "Long", "failed", "regeneration failed", ""]);
    expect(drawn[2].getAttribute("aria-selected")).toBe("true");
  });

  it("moves the selection by keyboard and draws the rows it reaches", () => {
    draw();
    press("ArrowDown");
    expect(selected).toBe(3);
    press("End");
    expect(selected).toBe(4999);
    const last = drawnRows().at(-1)!;
    expect(last.getAttribute("aria-rowindex")).toBe("5001");
    expect(last.getAttribute("aria-selected")).toBe("true");
    press("Home");
    expect(selected).toBe(0);
    expect(drawnRows()[0].getAttribute("aria-rowindex")).toBe("2");
  });

  it("opens a row's FEA result, and the card's button opens it too", async () => {
    draw();
    const button = container.querySelector<HTMLButtonElement>(
      'button[aria-label="Show Bracket load result"]',
    );
    expect(button?.textContent).toBe("Bracket load");
    await act(async () => button!.click());
    await expect.poll(() => feaState().view).toBe("results");
    expect(host.requests[0]).toMatchObject({ method: "fea.status", params: { job_id: "job-1" } });
    expect(feaState()).toMatchObject({ studyId: "s1", current: { s1: "job-1" } });

    feaState().reset();
    act(() => root.render(<RowCard job={job} row={rows[1]} choices={[]} studies={STUDIES} />));
    expect(container.textContent).toContain("Row 1t (mm): 1.001configuration: Longmass (g): 11");
    const show = [...container.querySelectorAll("button")].find(
      (b) => b.textContent === "Show Bracket load result",
    );
    await act(async () => show!.click());
    await expect.poll(() => feaState().current.s1).toBe("job-1");
  });
});
