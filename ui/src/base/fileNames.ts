// File names made from names the user typed (a document's, a route's, a body's):
// the characters no common file system takes in a name become "_", one "_" for
// each run of them, so "A/B: C" names the file "A_B_ C".

const UNSAFE_RUNS = /[\\/:*?"<>|]+/g;

export function safeFileName(name: string): string {
  return name.replace(UNSAFE_RUNS, "_");
}

/** The most bytes of UTF-8 a file name may take on the usual Linux file systems (ext4, Btrfs, XFS, tmpfs). */
export const NAME_BYTES = 255;

// Runs of path separators, characters some file systems refuse, control characters (and a lone
// half of a surrogate pair, which has no UTF-8), the marks that turn text around (which would
// show "gnp.exe" as "exe.png") and blanks.
const UNSAFE_NAME_RUN = /[\\/:*?"<>|\p{Cc}\p{Cs}\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069\s]+/gu;
// Dots that would hide the file, or make it "." or "..", and the blanks between them.
const LEADING_DOTS = /^[.\s]+/;

const utf8Bytes = (codePoint: number) =>
  codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;

/**
 * A file name made from a title or a name the user gave, with its suffix (".html", "-view.png"):
 * every run of path separators, characters some file system refuses, control characters and
 * blanks becomes one blank; leading dots go, so the file is never hidden; the rest is cut to
 * `maxCharacters` characters and so that the whole name fits NAME_BYTES, between two characters;
 * `fallback` stands in when nothing is left.
 */
export function fileNameFrom(
  text: string,
  suffix: string,
  fallback: string,
  maxCharacters = Infinity,
): string {
  const cleaned = text.replace(UNSAFE_NAME_RUN, " ").replace(LEADING_DOTS, "").trim();
  let budget = NAME_BYTES - new TextEncoder().encode(suffix).length;
  let kept = "";
  let characters = 0;
  for (const character of cleaned) {
    budget -= utf8Bytes(character.codePointAt(0)!);
    if (budget < 0 || characters === maxCharacters) break;
    kept += character;
    characters++;
  }
  return (kept.trimEnd() || fallback) + suffix;
}

/** The last segment of a path the backend suggests: a name, never a place to write to. */
export function lastPathSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}
