// The bill of materials panel's state and requests: the view and switches
// asked again whenever they or the document change, the export that asks once
// more with a format and saves the answer, and the edits of part numbers,
// types, stock, prices and times as operations of the document.
import { call, rpc } from "../backend";
import { fromBase64 } from "../files/bytes";
import type { AssemblyHost } from "./assemblyHost";
import type { AssemblyOp } from "./componentOps";
import {
  bomExportName,
  parsePrice,
  parseRawStock,
  parseTimes,
  priceText,
  rawStockText,
  type BomView,
  type Parsed,
} from "./bomTexts";
import { errorText } from "../base/errors";
import { asNumber } from "../base/json";
import { LiveRequest } from "./liveRequest";
import { useBomStore, type BomAnswer, type BomRow, type BomState } from "./bomStore";

export const BOM_DELAY_MS = 50;

export const BOM_VIEWS: readonly { view: BomView; label: string }[] = [
  { view: "flat", label: "Quantities" },
  { view: "structured", label: "Structured" },
  { view: "single_level", label: "Single level" },
];

export const ITEM_TYPES = ["auto", "make", "buy", "phantom", "reference"] as const;
export type ItemType = (typeof ITEM_TYPES)[number];

export { useBomStore, type BomAnswer, type BomRow, type BomState } from "./bomStore";

const bomState = () => useBomStore.getState();

const rec = (value: unknown): Record<string, unknown> | null =>
  value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

/** The components a row stands for. */
export const rowComponents = (row: BomRow): string[] =>
  row.component_ids ?? (typeof row.component_id === "string" ? [row.component_id] : []);

export interface InstanceTime {
  path: string;
  instance: string;
  own: boolean;
  time: number | null;
}

/** The instances of a row with their times, as the answer lists them. */
export function instanceTimes(row: BomRow): InstanceTime[] {
  const list = rec(row.time)?.instances;
  return (Array.isArray(list) ? list : []).flatMap((entry) => {
    const r = rec(entry);
    if (!r || typeof r.path !== "string") return [];
    return [
      {
        path: r.path,
        instance: typeof r.instance === "string" ? r.instance : "",
        own: r.own === true,
        time: asNumber(r.time, null),
      },
    ];
  });
}

/** The occurrence paths a row stands for: its own list, else its instances'. */
export function rowPaths(row: BomRow): string[] {
  if (Array.isArray(row.paths)) return row.paths.filter((p): p is string => typeof p === "string");
  return instanceTimes(row).map((i) => i.path);
}

/** Saves an export: the suggested name only, the user picks where. */
export type SaveExport = (
  name: string,
  bytes: Uint8Array,
  mime: string,
  filter: { name: string; extensions: string[] },
) => Promise<unknown>;

export class BomModel {
  readonly live: LiveRequest<BomAnswer>;

  constructor(
    private readonly host: () => AssemblyHost | null,
    private readonly docId: () => string | null,
    private readonly toastError: (text: string) => void,
  ) {
    this.live = new LiveRequest<BomAnswer>(BOM_DELAY_MS, (live) => bomState().set({ live }));
  }

  private params(): Record<string, unknown> {
    const { view, mass, rawStock } = bomState();
    return { doc_id: this.docId(), view, mass, raw_stock: rawStock };
  }

  private async ask(extra: Record<string, unknown> = {}): Promise<BomAnswer> {
    const host = this.host();
    if (!host) throw new Error("not connected");
    return (await call(host, rpc.component.bom, { ...this.params(), ...extra })) as unknown as BomAnswer;
  }

  /** The view, a switch or the document changed. */
  refresh(): void {
    this.live.schedule(() => this.ask());
  }

  change(update: Partial<Pick<BomState, "view" | "mass" | "rawStock">>): void {
    bomState().set(update);
    this.refresh();
  }

  async exportAs(format: "csv" | "xlsx", documentName: string | null, save: SaveExport): Promise<void> {
    if (bomState().exporting) return;
    bomState().set({ exporting: true });
    try {
      const answer = await this.ask({ format });
      const name = bomExportName(documentName, bomState().view, format);
      if (format === "csv") {
        await save(name, new TextEncoder().encode(answer.csv ?? ""), "text/csv", {
          name: "CSV",
          extensions: ["csv"],
        });
      } else {
        await save(
          name,
          fromBase64(answer.xlsx ?? ""),
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
          { name: "Excel workbook", extensions: ["xlsx"] },
        );
      }
    } catch (error) {
      this.toastError(errorText(error));
    } finally {
      bomState().set({ exporting: false });
    }
  }

  private async runAll(ops: AssemblyOp[]): Promise<boolean> {
    const host = this.host();
    if (!host) return false;
    for (const op of ops) if (!(await host.run(op))) return false;
    return true;
  }

  setPartNumber(row: BomRow, partNumber: string): Promise<boolean> {
    return this.runAll(
      rowComponents(row).map((id) => ({ op: "component.edit", component_id: id, part_number: partNumber })),
    );
  }

  setItemType(row: BomRow, itemType: ItemType): Promise<boolean> {
    return this.runAll(
      rowComponents(row).map((id) => ({ op: "component.edit", component_id: id, item_type: itemType })),
    );
  }

  /** Parses and sends a raw stock; an invalid text answers its error and sends nothing. */
  setRawStock(row: BomRow, text: string): Parsed<null> | Promise<boolean> {
    const parsed = parseRawStock(text);
    if (!parsed.ok) return parsed;
    const value = parsed.value;
    return this.runAll(
      rowComponents(row).map((id) =>
        value === null
          ? { op: "component.edit", component_id: id, clear_raw_stock: true }
          : { op: "component.edit", component_id: id, raw_stock: rawStockText(value) },
      ),
    );
  }

  setPrice(row: BomRow, text: string): Parsed<null> | Promise<boolean> {
    const parsed = parsePrice(text);
    if (!parsed.ok) return parsed;
    const value = parsed.value;
    return this.runAll(
      rowComponents(row).map((id) =>
        value === null
          ? { op: "component.edit", component_id: id, clear_cost: true }
          : { op: "component.edit", component_id: id, cost: priceText(value) },
      ),
    );
  }

  setTimes(row: BomRow, text: string): Parsed<null> | Promise<boolean> {
    const parsed = parseTimes(text, row.kind === "assembly");
    if (!parsed.ok) return parsed;
    const times = parsed.value;
    const configuration = row.configuration_id ?? null;
    return this.runAll(
      rowComponents(row).map((id) => ({
        op: "component.set_times",
        component_id: id,
        ...(configuration !== null ? { configuration } : {}),
        times,
      })),
    );
  }

  /** One instance's own time, by its occurrence path. */
  setInstanceTimes(path: string, text: string, isAssembly: boolean): Parsed<null> | Promise<boolean> {
    const parsed = parseTimes(text, isAssembly);
    if (!parsed.ok) return parsed;
    return this.runAll([{ op: "component.set_times", path, times: parsed.value }]);
  }

  /** The final assembly's own time; empty clears it. */
  setFinalAssemblyTime(text: string): Parsed<null> | Promise<boolean> {
    const parsed = parseTimes(text, true);
    if (!parsed.ok) return parsed;
    return this.runAll([{ op: "component.set_times", times: parsed.value }]);
  }
}
