// The messages a report frame may send, read from untrusted data: only objects
// marked `talvo` = 1 with a known type and well-formed members count.

import { isRecord } from "../base/json";

export type FrameMessage =
  /** A document of the given build began in the frame. */
  | { type: "start"; build: string }
  | { type: "link"; href: string }
  | { type: "scroll"; x: number; y: number }
  | { type: "key"; key: "tab" | "w"; shift: boolean }
  | { type: "printed" };

export function frameMessage(data: unknown): FrameMessage | null {
  if (!isRecord(data) || data.talvo !== 1) return null;
  switch (data.type) {
    case "link":
      return typeof data.href === "string" ? { type: "link", href: data.href } : null;
    case "scroll": {
      const { x, y } = data;
      const ok = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v >= 0;
      return ok(x) && ok(y) ? { type: "scroll", x, y } : null;
    }
    case "key":
      if (data.key === "tab") return { type: "key", key: "tab", shift: data.shift === true };
      if (data.key === "w") return { type: "key", key: "w", shift: false };
      return null;
    case "printed":
      return { type: "printed" };
    case "start":
      return { type: "start", build: typeof data.build === "string" ? data.build : "" };
    default:
      return null;
  }
}
