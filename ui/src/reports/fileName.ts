// The file name a report is exported under: its title made safe for every
// file system the page may save to.

export const DEFAULT_REPORT_NAME = "Report";
export const MAX_NAME_LENGTH = 120;

// Runs of path separators, characters some file systems refuse, control characters and blanks.
// eslint-disable-next-line no-control-regex
const UNSAFE_RUN = /[\\/:*?"<>|\u0000-\u001f\u007f\s]+/g;

export function reportFileName(title: string): string {
  const cleaned = title.replace(UNSAFE_RUN, " ").trim();
  // Cut by characters, never inside a surrogate pair.
  const cut = Array.from(cleaned).slice(0, MAX_NAME_LENGTH).join("").trim();
  return cut === "" ? DEFAULT_REPORT_NAME : cut;
}
