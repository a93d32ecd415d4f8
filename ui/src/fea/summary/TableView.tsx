// A summary's table: column tips, failed cells highlighted.

import type { SummaryTable } from "./sections";

export function TableView({ table, label }: { table: SummaryTable; label: string }) {
  return (
    <table className="zorvi-caption w-full text-left tabular-nums" aria-label={label}>
      <thead>
        <tr>
          {table.columns.map((c) => (
            <th key={c.label} title={c.tip} className="pr-2 font-medium text-fg-subtle">
              {c.label}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {table.rows.map((row, r) => (
          <tr key={r}>
            {row.map((cell, c) => (
              <td key={c} className={cell.bad ? "pr-2 font-medium text-danger" : "pr-2"}>
                {cell.text}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
