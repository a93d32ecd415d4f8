// The file name a report is exported under: its title made safe for every
// file system the page may save to.
import { fileNameFrom } from "../base/fileNames";

export const DEFAULT_REPORT_NAME = "Report";
export const MAX_NAME_LENGTH = 120;

/** The report's file name with its suffix (".html", ".pdf"). */
export function reportFileName(title: string, suffix: string): string {
  return fileNameFrom(title, suffix, DEFAULT_REPORT_NAME, MAX_NAME_LENGTH);
}
