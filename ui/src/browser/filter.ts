// The browser's filter: case-insensitive containment of the trimmed text.

export function normalFilter(text: string): string {
  return text.trim().toLowerCase();
}

/** Whether any of the names contains the (already normalised) filter; an empty filter matches all. */
export function matches(filter: string, ...names: (string | null | undefined)[]): boolean {
  if (filter === "") return true;
  return names.some((name) => typeof name === "string" && name.toLowerCase().includes(filter));
}
