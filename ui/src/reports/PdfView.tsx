// A PDF tab: pdf.js (loaded on first use, with its worker) reads the bytes;
// pages stand in a column, and only those near the visible area are read,
// laid out and drawn, so a PDF of any length shows at once. PDF scripts never
// run: the viewer draws pages only, and pdf.js may not compile fonts into
// functions.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Minus, Plus } from "lucide-react";
import { errorText } from "../base/errors";
import type { ReportTab } from "../tabs/reports";
import { Button, IconButton } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { savePdfTab } from "./reportActions";
import {
  canZoom,
  FIT_ZOOM,
  pageLayout,
  pagesInView,
  pageWidth,
  PAGE_GAP,
  PDF_TEXTS,
  stepZoom,
  type Size,
} from "./pdfLayout";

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
  count: number;
  /** The first page's size at scale 1: every page counts as this size until it is read. */
  first: Size;
}

function PageCanvas({
  doc,
  number,
  width,
  height,
  top,
  onSize,
}: {
  doc: PdfDocument;
  number: number;
  width: number;
  height: number;
  top: number;
  onSize: (number: number, size: Size) => void;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [page, setPage] = useState<PdfPage | null>(null);

  useEffect(() => {
    let cancelled = false;
    doc.getPage(number).then(
      (read) => {
        if (cancelled) return;
        const base = read.getViewport({ scale: 1 });
        onSize(number, { width: base.width, height: base.height });
        setPage(read);
      },
      () => {},
    );
    return () => {
      cancelled = true;
    };
  }, [doc, number, onSize]);

  useEffect(() => {
    const target = canvas.current;
    if (!page || !target) return;
    const ratio = window.devicePixelRatio || 1;
    const base = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: (width / base.width) * ratio });
    target.width = Math.floor(viewport.width);
    target.height = Math.floor(viewport.height);
    const task = page.render({ canvasContext: target.getContext("2d")!, viewport });
    task.promise.catch(() => {});
    return () => task.cancel();
  }, [page, width]);

  return (
    <div
      className="absolute left-1/2 bg-white shadow-control"
      style={{ width, height, top, marginLeft: -width / 2 }}
      data-page={number}
    >
      <canvas ref={canvas} className="block" style={{ width, height }} aria-label={"Page " + number} />
    </div>
  );
}

export function PdfView({ tab }: { tab: ReportTab }) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [zoom, setZoom] = useState(FIT_ZOOM);
  const [pane, setPane] = useState({ width: 0, height: 0 });
  const [scrollTop, setScrollTop] = useState(0);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const scrollBox = useRef<HTMLDivElement | null>(null);
  const holdScroller = useCallback((element: HTMLDivElement | null) => {
    scrollBox.current = element;
    setScroller(element);
  }, []);
  // Sizes of the pages read so far that differ from the first page's.
  const [sizes, setSizes] = useState<ReadonlyMap<number, Size>>(new Map());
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
      const base = (await doc.getPage(1)).getViewport({ scale: 1 });
      if (!cancelled)
        setLoaded({ doc, count: doc.numPages, first: { width: base.width, height: base.height } });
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
    const measure = () => setPane({ width: scroller.clientWidth, height: scroller.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroller);
    let frame = 0;
    const onScroll = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setScrollTop(scroller.scrollTop);
      });
    };
    scroller.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer.disconnect();
      scroller.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, [scroller]);

  const noteSize = useCallback((number: number, size: Size) => {
    setSizes((known) => {
      const first = known.get(number);
      if (first && first.width === size.width && first.height === size.height) return known;
      const next = new Map(known);
      next.set(number, size);
      return next;
    });
  }, []);

  const width = pageWidth(pane.width, zoom);
  const layout = useMemo(
    () => (loaded ? pageLayout(loaded.count, width, (n) => sizes.get(n) ?? loaded.first) : null),
    [loaded, width, sizes],
  );

  // A new zoom keeps the same part of the document in view.
  const shownTotal = useRef(0);
  useLayoutEffect(() => {
    const total = layout?.total ?? 0;
    const box = scrollBox.current;
    if (box && shownTotal.current > 0 && total !== shownTotal.current) {
      box.scrollTop = (box.scrollTop / shownTotal.current) * total;
      setScrollTop(box.scrollTop);
    }
    shownTotal.current = total;
  }, [layout]);

  const [from, to] = layout && pane.width > 0 ? pagesInView(layout, scrollTop, pane.height) : [0, 0];
  const pages: number[] = [];
  for (let i = from; i < to; i++) pages.push(i + 1);

  return (
    <section aria-label={tab.title} className="absolute inset-0 flex flex-col bg-bg">
      <header className="relative z-10 flex h-10 shrink-0 items-center gap-2 border-b border-hairline bg-bg px-3">
        <h2 className="zorvi-label min-w-0 truncate text-fg">{tab.title}</h2>
        <span className="zorvi-caption shrink-0 text-fg-subtle" data-testid="pdf-pages">
          {loaded ? PDF_TEXTS.pages(loaded.count) : error ? "" : PDF_TEXTS.loading}
        </span>
        <div className="flex-1" />
        <IconButton
          icon={<Minus size={14} />}
          label={PDF_TEXTS.zoomOut}
          size="sq-sm"
          isDisabled={!canZoom(zoom, -1)}
          onPress={() => setZoom(stepZoom(zoom, -1))}
        />
        <span
          className="zorvi-caption w-12 shrink-0 text-center text-fg-muted tabular-nums"
          data-testid="pdf-zoom"
        >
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
      <div ref={holdScroller} className="zorvi-scrollbar relative min-h-0 flex-1 overflow-auto bg-raised">
        {error ? (
          <div className="p-6">
            <NoteBanner intent="danger">{error}</NoteBanner>
          </div>
        ) : loaded && layout && pane.width > 0 ? (
          <div
            className="relative"
            style={{ height: layout.total, width: Math.max(pane.width, width + 2 * PAGE_GAP) }}
          >
            {pages.map((number) => (
              <PageCanvas
                key={number}
                doc={loaded.doc}
                number={number}
                width={width}
                height={layout.heights[number - 1]}
                top={layout.tops[number - 1]}
                onSize={noteSize}
              />
            ))}
          </div>
        ) : null}
      </div>
    </section>
  );
}
