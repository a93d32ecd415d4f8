// A small table of records a dialog edits one at a time: a row per record with
// its texts, and an Edit and a Remove button at the end of each. Edit hands the
// record back to the dialog's own form; Remove says which one to take away.
import type { ReactNode } from "react";
import { Button } from "./Button";

export interface RecordColumn<T> {
  /** The column's heading; a table with no headings draws no header row. */
  header?: string;
  cell(record: T): ReactNode;
  className?: string;
}

export interface RecordTableProps<T> {
  /** The table's accessible name. */
  label: string;
  records: readonly T[];
  recordKey(record: T, index: number): string;
  columns: readonly RecordColumn<T>[];
  onEdit(record: T): void;
  onRemove(record: T): void;
}

export const RECORD_TABLE_TEXTS = { edit: "Edit", remove: "Remove" } as const;

/** Draws nothing while there are no records. */
export function RecordTable<T>({
  label,
  records,
  recordKey,
  columns,
  onEdit,
  onRemove,
}: RecordTableProps<T>) {
  if (records.length === 0) return null;
  const headed = columns.some((c) => c.header !== undefined);
  return (
    <table className="zorvi-caption w-full" aria-label={label}>
      {headed ? (
        <thead>
          <tr>
            {columns.map((c, i) => (
              <th key={i} className="text-left">
                {c.header}
              </th>
            ))}
            <th />
          </tr>
        </thead>
      ) : null}
      <tbody>
        {records.map((record, i) => (
          <tr key={recordKey(record, i)}>
            {columns.map((c, j) => (
              <td key={j} className={c.className}>
                {c.cell(record)}
              </td>
            ))}
            <td className="whitespace-nowrap">
              <Button size="xs" intent="ghost" onPress={() => onEdit(record)}>
                {RECORD_TABLE_TEXTS.edit}
              </Button>
              <Button size="xs" intent="ghost" onPress={() => onRemove(record)}>
                {RECORD_TABLE_TEXTS.remove}
              </Button>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
