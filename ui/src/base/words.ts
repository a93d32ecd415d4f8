// Counts in the page's texts: "1 file", "3 files".

/** The count with its noun: the singular for exactly one, else the plural (the noun and an "s" unless given). */
export function plural(count: number, one: string, many = one + "s"): string {
  return count + " " + (count === 1 ? one : many);
}
