/**
 * The viewport's registration with the backend and the captures it asks for:
 * a picture goes out only for a document open in this window, and the user is
 * told whenever someone looked.
 */
import { call, rpc, RPC_CODES, RpcError } from "../backend";
import { isRecord } from "../base/json";
import type { CameraInfo } from "./controller";
import type { SectionPlane } from "./sectionStore";

export const CAPTURE_RESULT_TIMEOUT_MS = 30_000;
export const CONTEXT_CAPTURE_TIMEOUT_MS = 120_000;
export const NOT_OPEN_HERE = "the document is not open in this window";

/** What a capture needs of the current controller. */
export interface CaptureViewport {
  screenshot(): Promise<Blob>;
  getCameraState(): CameraInfo;
  hiddenBodies(): string[];
  getSectionPlane(): SectionPlane | null;
}

export interface CaptureClient {
  request(method: string, params?: unknown, timeoutMs?: number): Promise<unknown>;
  on(method: string, listener: (params: unknown) => void): () => void;
}

export interface CaptureContext {
  docId(): string | null;
  viewport(): CaptureViewport | null;
  revision(): number;
  notice(text: string): void;
  /** Settles the selection sync before a context capture. */
  flushSelection(): Promise<void>;
  /** Whether a document is open in a tab of this window. */
  openHere(docId: string): boolean;
}

/** Base64 of bytes, turned into text in chunks so large pictures do not overflow the call stack. */
export function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 32_768)
    text += String.fromCharCode(...bytes.subarray(i, i + 32_768));
  return btoa(text);
}

async function screenshotData(viewport: CaptureViewport): Promise<string | null> {
  try {
    const blob = await viewport.screenshot();
    return base64(new Uint8Array(await blob.arrayBuffer()));
  } catch (error) {
    console.error("viewport screenshot failed", error);
    return null;
  }
}

/** The answer to a capture request. */
export async function captureAnswer(
  requestId: unknown,
  docId: unknown,
  context: Pick<CaptureContext, "docId" | "viewport" | "revision">,
): Promise<Record<string, unknown>> {
  const current = context.docId();
  if (!current || docId !== current) return { request_id: requestId, error: NOT_OPEN_HERE };
  const viewport = context.viewport();
  const data = viewport && (await screenshotData(viewport));
  if (!viewport || !data) return { request_id: requestId, error: "no viewport" };
  const section = viewport.getSectionPlane();
  const answer: Record<string, unknown> = {
    request_id: requestId,
    data,
    camera: viewport.getCameraState(),
    hidden: viewport.hiddenBodies(),
    section: section && { origin: [...section.origin], normal: [...section.normal] },
    branch: "main",
  };
  if (context.revision() >= 0) answer.revision = context.revision();
  return answer;
}

/** Who looked and how; the actor is shown as text, never as markup. */
export function capturedNoticeText(params: {
  by?: { kind?: unknown; id?: unknown };
  source?: unknown;
}): string {
  const kind = String(params.by?.kind ?? "");
  const id = String(params.by?.id ?? "");
  const actor = kind === "agent" ? "Agent " + id : kind + ":" + id;
  return actor + (params.source === "client" ? " took a screenshot of your viewport" : " rendered your view");
}

export class ViewportRegistration {
  private attached = new Set<string>();
  private attachStopped = false;
  private removers: (() => void)[] = [];

  constructor(
    private readonly client: CaptureClient,
    private readonly context: CaptureContext,
  ) {
    this.removers.push(
      client.on("viewport.capture", (params) => void this.answer(params)),
      client.on("viewport.captured", (params) => this.captured(params)),
    );
  }

  /** At start and when the current document changes. */
  async attach(): Promise<void> {
    const docId = this.context.docId();
    if (!docId || this.attachStopped || this.attached.has(docId)) return;
    try {
      await call(this.client, rpc.viewport.attach, { doc_id: docId });
      this.attached.add(docId);
    } catch (error) {
      if (error instanceof RpcError && error.code === RPC_CODES.methodNotFound) this.attachStopped = true;
      // A lost connection is no failure of its own: the reconnect attaches again.
      else if (!(error instanceof RpcError && error.code === RPC_CODES.disconnected))
        console.error("viewport.attach failed", error);
    }
  }

  /** A reconnected backend has forgotten every attachment. */
  reconnected(): Promise<void> {
    this.attached.clear();
    return this.attach();
  }

  /** The assistant's capture: the settled selection, the camera and (unless declined) a picture. */
  async contextCapture(fields: Record<string, unknown> & { screenshot?: boolean }): Promise<unknown> {
    const docId = this.context.docId();
    if (!docId) throw new Error("no document open");
    await this.context.flushSelection();
    const { screenshot, ...rest } = fields;
    const viewport = this.context.viewport();
    const params: Record<string, unknown> = { doc_id: docId };
    if (viewport) params.camera = viewport.getCameraState();
    Object.assign(params, rest, { doc_id: docId });
    if (screenshot !== false && viewport) {
      const data = await screenshotData(viewport);
      if (data) params.screenshot = { data };
    }
    return call(this.client, rpc.context.capture, params, CONTEXT_CAPTURE_TIMEOUT_MS);
  }

  dispose() {
    for (const remove of this.removers) remove();
    this.removers = [];
  }

  private async answer(params: unknown) {
    if (!isRecord(params)) return;
    const answer = await captureAnswer(params.request_id, params.doc_id, this.context);
    try {
      await call(this.client, rpc.viewport.capture_result, answer, CAPTURE_RESULT_TIMEOUT_MS);
    } catch (error) {
      console.error("viewport.capture_result failed", error);
    }
  }

  /** Every capture of a document open in this window is told, whichever tab is shown. */
  private captured(params: unknown) {
    if (!isRecord(params) || typeof params.doc_id !== "string" || !this.context.openHere(params.doc_id))
      return;
    this.context.notice(capturedNoticeText(params as Parameters<typeof capturedNoticeText>[0]));
  }
}
