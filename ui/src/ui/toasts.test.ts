import { describe, expect, it } from "vitest";
import { toastContent } from "./toasts";

describe("toast mapping", () => {
  it.each([
    [
      { id: 1, kind: "info", text: "Saved to /a.talvo" },
      { title: "Saved to /a.talvo", intent: "info", timeout: 4000 },
    ],
    [
      { id: 2, kind: "error", text: "Save failed\nline two\nline three" },
      { title: "Save failed", description: "line two\nline three", intent: "danger", timeout: 8000 },
    ],
    [
      { id: 3, kind: "notice", text: "Heads up" },
      { title: "Heads up", intent: "warning", timeout: 8000 },
    ],
  ])("%o", (toast, expected) => {
    expect(toastContent(toast)).toEqual(expected);
  });
});
