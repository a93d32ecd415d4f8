// Where a study's PDF report opens: the report tabs register here as the page starts, apart
// from the calls that fetch a report, which load with the simulation's chunk.

export interface PdfTab {
  id: string;
  title: string;
  fileName: string;
  bytes: Uint8Array;
  docId: string | null;
}

let openPdf: ((tab: PdfTab) => void) | null = null;

/** The report tabs show PDF files; they register here. */
export function registerPdfOpener(open: (tab: PdfTab) => void): () => void {
  openPdf = open;
  return () => {
    if (openPdf === open) openPdf = null;
  };
}

/** The report tabs' opener, once they registered. */
export const pdfOpener = () => openPdf;
