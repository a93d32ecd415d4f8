// Letters of the boundary-condition markers: spreadsheet column names, in the
// order conditions, contact pairs, connectors, welds.

/** The column name of a 1-based number: 1 A, 26 Z, 27 AA, 703 AAA. */
export function columnName(n: number): string {
  let name = "";
  for (let rest = Math.floor(n); rest > 0; rest = Math.floor((rest - 1) / 26))
    name = String.fromCharCode(65 + ((rest - 1) % 26)) + name;
  return name;
}

/** The letter of the i-th marker, counted from 0. */
export const markerLetter = (index: number) => columnName(index + 1);
