// File names made from names the user typed (a document's, a route's, a body's):
// the characters no common file system takes in a name become "_", one "_" for
// each run of them, so "A/B: C" names the file "A_B_ C".

const UNSAFE_RUNS = /[\\/:*?"<>|]+/g;

export function safeFileName(name: string): string {
  return name.replace(UNSAFE_RUNS, "_");
}

/** The last segment of a path the backend suggests: a name, never a place to write to. */
export function lastPathSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}
