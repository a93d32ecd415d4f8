// A PDF tab: pdf.js (loaded on first use, with its worker) reads the bytes;
// pages stand in a column and each is drawn once it comes near the visible
// area. PDF scripts never run: the viewer draws pages only, and pdf.js may not
// compile fonts into functions.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Minus, Plus } from "lucide-react";
import { errorText } from "../base/errors";
import type { ReportTab } from "../tabs/reports";
import { Button, IconButton } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { savePdfTab } from "./reportActions";
import { canZoom, FIT_ZOOM, nearView, pageWidth, PAGE_GAP, PDF_TEXTS, stepZoom } from "./pdfLayout";

type PdfJs = typeof import("pdfjs-dist");
type PdfDocument = Awaited<ReturnType<PdfJs["getDocument"]>["promise"]>;
type PdfPage = Awaited<ReturnType<PdfDocument["getPage"]>>;

let loading: Promise<PdfJs> | null = null;

/** pdf.js and its worker, loaded once. */
function loadPdfJs(): Promise<PdfJs> {
  loading ??= Promise.all([import("pdfjs-dist"), import("pdfjs-dist/build/pdf.worker.min.mjs?url")]).then(
    ([pdfjs, worker]) => {
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
      return pdfjs;
    },
  );
  loading.catch(() => (loading = null));
  return loading;
}

interface Loaded {
  doc: PdfDocument;
  pages: PdfPage[];
}

function PageCanvas({
  page,
  width,
  scroller,
}: {
  page: PdfPage;
  width: number;
  scroller: HTMLElement | null;
}) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const base = page.getViewport({ scale: 1 });
  const height = Math.round((width * base.height) / base.width);
  const [near, setNear] = useState(false);

  useEffect(() => {
    const element = box.current;
    if (!element || !scroller) return;
    const check = () => {
      const view = scroller.getBoundingClientRect();
      const rect = element.getBoundingClientRect();
      if (nearView(rect.top, rect.bottom, view.top, view.bottom)) setNear(true);
    };
    check();
    scroller.addEventListener("scroll", check, { passive: true });
    return () => scroller.removeEventListener("scroll", check);
  }, [scroller, width]);

  useEffect(() => {
    const target = canvas.current;
    if (!near || !target) return;
    const ratio = window.devicePixelRatio || 1;
    const viewport = page.getViewport({ scale: (width / base.width) * ratio });
    target.width = Math.floor(viewport.width);
    target.height = Math.floor(viewport.height);
    const task = page.render({ canvasContext: target.getContext("2d")!, viewport });
    task.promise.catch(() => {});
    return () => task.cancel();
  }, [near, page, width, base.width]);

  return (
    <div
      ref={box}
      className="shrink-0 bg-white shadow-control"
      style={{ width, height }}
      data-page={page.pageNumber}
    >
      <canvas ref={canvas} style={{ width, height }} aria-label={"Page " + page.pageNumber} />
    </div>
  );
}

export function PdfView({ tab }: { tab: ReportTab }) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [zoom, setZoom] = useState(FIT_ZOOM);
  const [paneWidth, setPaneWidth] = useState(0);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const bytes = tab.pdf?.bytes;

  useEffect(() => {
    if (!bytes) return;
    let cancelled = false;
    let doc: PdfDocument | null = null;
    (async () => {
      const pdfjs = await loadPdfJs();
      // pdf.js takes the bytes over to its worker; the tab keeps its own for "Save as…".
      const task = pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, enableXfa: false });
      doc = await task.promise;
      const pages = await Promise.all(Array.from({ length: doc.numPages }, (_, i) => doc!.getPage(i + 1)));
      if (!cancelled) setLoaded({ doc, pages });
    })().catch((e: unknown) => {
      if (!cancelled) setError(PDF_TEXTS.failed(errorText(e)));
    });
    return () => {
      cancelled = true;
      void doc?.destroy();
    };
  }, [bytes]);

  useLayoutEffect(() => {
    if (!scroller) return;
    const measure = () => setPaneWidth(scroller.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroller);
    return () => observer.disconnect();
  }, [scroller]);

  const count = loaded?.pages.length ?? 0;
  const width = pageWidth(paneWidth, zoom);
  return (
    <section aria-label={tab.title} className="absolute inset-0 flex flex-col bg-bg">
      <header className="flex h-10 shrink-0 items-center gap-2 border-b border-hairline px-3">
        <h2 className="zorvi-label min-w-0 truncate text-fg">{tab.title}</h2>
        <span className="zorvi-caption text-fg-subtle" data-testid="pdf-pages">
          {loaded ? PDF_TEXTS.pages(count) : error ? "" : PDF_TEXTS.loading}
        </span>
        <div className="flex-1" />
        <IconButton
          icon={<Minus size={14} />}
          label={PDF_TEXTS.zoomOut}
          size="sq-sm"
          isDisabled={!canZoom(zoom, -1)}
          onPress={() => setZoom(stepZoom(zoom, -1))}
        />
        <span className="zorvi-caption w-12 text-center text-fg-muted tabular-nums" data-testid="pdf-zoom">
          {zoom + " %"}
        </span>
        <IconButton
          icon={<Plus size={14} />}
          label={PDF_TEXTS.zoomIn}
          size="sq-sm"
          isDisabled={!canZoom(zoom, 1)}
          onPress={() => setZoom(stepZoom(zoom, 1))}
        />
        <Button intent="ghost" size="sm" onPress={() => setZoom(FIT_ZOOM)}>
          {PDF_TEXTS.fit}
        </Button>
        <Button intent="outline" size="sm" onPress={() => void savePdfTab(tab.id)}>
          {PDF_TEXTS.save}
        </Button>
      </header>
      <div ref={setScroller} className="zorvi-scrollbar min-h-0 flex-1 overflow-auto bg-raised">
        {error ? (
          <div className="p-6">
            <NoteBanner intent="danger">{error}</NoteBanner>
          </div>
        ) : (
          <div className="flex min-w-max flex-col items-center" style={{ gap: PAGE_GAP, padding: PAGE_GAP }}>
            {paneWidth > 0
              ? loaded?.pages.map((page) => (
                  <PageCanvas key={page.pageNumber} page={page} width={width} scroller={scroller} />
                ))
              : null}
          </div>
        )}
      </div>
    </section>
  );
}
