// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { BOUNDARY_TEXTS, ErrorBoundary } from "./ErrorBoundary";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let failing = true;
function Part({ name }: { name: string }) {
  if (failing) throw new Error("bad record");
  return <span>{name} drawn</span>;
}

const errors = console.error;
beforeEach(() => {
  failing = true;
  console.error = () => {};
});
afterEach(() => {
  console.error = errors;
});

describe("a part that fails to draw", () => {
  it("shows its own failure in place, the parts beside it stay, and it draws anew on Try again or a new key", () => {
    const container = document.createElement("div");
    const root = createRoot(container);
    const draw = (key: string) =>
      act(() =>
        root.render(
          <>
            <ErrorBoundary what="The panel" resetKey={key}>
              <Part name="bad" />
            </ErrorBoundary>
            <span>beside</span>
          </>,
        ),
      );
    draw("a");
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(
      BOUNDARY_TEXTS.failed("The panel", "bad record"),
    );
    expect(container.textContent).toContain("beside");
    const retry = [...container.querySelectorAll("button")].find(
      (b) => b.textContent === BOUNDARY_TEXTS.retry,
    )!;
    act(() => retry.click());
    expect(container.querySelector('[role="alert"]')).not.toBe(null);
    failing = false;
    act(() =>
      [...container.querySelectorAll("button")].find((b) => b.textContent === BOUNDARY_TEXTS.retry)!.click(),
    );
    expect(container.textContent).toBe("bad drawnbeside");
    failing = true;
    draw("a");
    expect(container.querySelector('[role="alert"]')).not.toBe(null);
    failing = false;
    draw("b");
    expect(container.textContent).toBe("bad drawnbeside");
    act(() => root.unmount());
  });
});
