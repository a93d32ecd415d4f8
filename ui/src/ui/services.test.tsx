import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { useConfirm, useToast, USE_CONFIRM_OUTSIDE, USE_TOAST_OUTSIDE } from "./services";

function UsesToast() {
  useToast();
  return null;
}

function UsesConfirm() {
  useConfirm();
  return null;
}

describe("services outside their providers", () => {
  it("useToast is a programming error", () => {
    expect(() => renderToString(createElement(UsesToast))).toThrow(USE_TOAST_OUTSIDE);
    expect(USE_TOAST_OUTSIDE).toBe("useToast must be used within a <ToastProvider>");
  });

  it("useConfirm is a programming error", () => {
    expect(() => renderToString(createElement(UsesConfirm))).toThrow(USE_CONFIRM_OUTSIDE);
    expect(USE_CONFIRM_OUTSIDE).toBe("useConfirm must be used within a <ConfirmProvider>");
  });
});
