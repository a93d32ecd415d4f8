// @vitest-environment jsdom
// The server file chooser against a scripted listing: only the newest listing
// is shown, a new request ends the old one with nothing, and the keys move,
// open, go up, choose and cancel.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FileRequestHost, type Browse } from "./FileChooser";
import { useFileRequestStore, type FileChoice } from "./fileBrowser";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Call {
  path: string | null;
  resolve(answer: unknown): void;
  reject(error: unknown): void;
}

let calls: Call[];
let root: Root;
let container: HTMLElement;

const browse: Browse = (path) =>
  new Promise((resolve, reject) => {
    calls.push({ path, resolve, reject });
  });

const listing = (
  path: string,
  entries: [kind: "dir" | "file", name: string][],
  parent: string | null = null,
) => ({
  path,
  root: "/w",
  roots: [{ path: "/w", label: "Work" }],
  parent,
  entries: entries.map(([kind, name]) => ({ kind, name, path: path + "/" + name, size: 2048, mtime: 0 })),
  truncated: false,
});

beforeEach(() => {
  calls = [];
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root.render(<FileRequestHost browse={browse} />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  const pending = useFileRequestStore.getState().request;
  if (pending) useFileRequestStore.getState().answer(pending.id, null);
});

const FILTERS = [{ name: "Talvo document", extensions: ["talvo"] }];

/** Asks for a file; the choice comes wrapped, as an async function would wait for a bare promise. */
async function ask(revision = false): Promise<{ choice: Promise<FileChoice | null> }> {
  let choice!: Promise<FileChoice | null>;
  await act(async () => {
    choice = useFileRequestStore.getState().ask({ title: "Insert component", filters: FILTERS, revision });
  });
  return { choice };
}

async function answer(index: number, value: unknown) {
  await act(async () => {
    calls[index].resolve(value);
    await Promise.resolve();
  });
}

const dialog = () => container.querySelector<HTMLElement>('[data-testid="file-chooser"]');
const names = () =>
  [...container.querySelectorAll('[role="option"]')].map((o) => o.querySelector("span")!.textContent);
const chosen = () =>
  container.querySelector('[role="option"][aria-selected="true"]')?.querySelector("span")!.textContent ??
  null;
const button = (name: string) =>
  [...container.querySelectorAll("button")].find((b) => b.textContent === name) as HTMLButtonElement;

function press(key: string, target: Element = dialog()!) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

describe("server file chooser", () => {
  it("a second request ends the first with nothing", async () => {
    const first = await ask();
    const second = await ask();
    expect(await first.choice).toBeNull();
    expect(useFileRequestStore.getState().request).not.toBeNull();
    press("Escape");
    expect(await second.choice).toBeNull();
    expect(dialog()).toBeNull();
  });

  it("shows only the newest listing; a late older one is dropped", async () => {
    void (await ask());
    await answer(0, listing("/w", [["dir", "parts"]]));
    press("Enter");
    expect(calls.map((c) => c.path)).toEqual([null, "/w/parts"]);
    act(() => button("Work").click());
    await answer(2, listing("/w", [["file", "late.talvo"]]));
    await answer(1, listing("/w/parts", [["file", "old.talvo"]]));
    expect(names()).toEqual(["late.talvo"]);
  });

  it("keeps the listing on a failure and says a path outside the roots is not allowed", async () => {
    void (await ask());
    await answer(0, listing("/w", [["file", "a.talvo"]]));
    press("Backspace");
    act(() => button("Work").click());
    await act(async () => {
      calls[1].reject(Object.assign(new Error("/etc is outside"), { data: { reason: "path_not_allowed" } }));
      await Promise.resolve();
    });
    expect(container.querySelector('[role="alert"]')?.textContent).toBe("Not allowed: /etc is outside");
    expect(names()).toHaveLength(1);
  });

  it("moves with the arrows, opens folders with Enter, goes up with Backspace and chooses a file", async () => {
    const choosing = await ask();
    await answer(
      0,
      listing("/w", [
        ["dir", "parts"],
        ["file", "a.talvo"],
        ["file", "skip.step"],
      ]),
    );
    expect(names()).toEqual(["parts", "a.talvo"]);
    expect(chosen()).toBe("parts");
    press("ArrowDown");
    press("ArrowDown");
    expect(chosen()).toBe("a.talvo");
    press("ArrowUp");
    press("Enter");
    await answer(1, listing("/w/parts", [["file", "b.talvo"]], "/w"));
    expect(chosen()).toBe("b.talvo");
    press("Backspace");
    expect(calls[2].path).toBe("/w");
    await answer(2, listing("/w", [["file", "a.talvo"]]));
    press("Enter");
    expect(await choosing.choice).toEqual({ path: "/w/a.talvo" });
  });

  it.each([
    ["12", { path: "/w/a.talvo", revision: 12 }],
    ["", { path: "/w/a.talvo" }],
  ])("pins revision %j", async (text, choice) => {
    const choosing = await ask(true);
    await answer(0, listing("/w", [["file", "a.talvo"]]));
    const field = container.querySelector<HTMLInputElement>('input[aria-label="Pin to revision"]')!;
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(field, text + "a");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(button("Choose").disabled).toBe(true);
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(button("Choose").disabled).toBe(false);
    press("Enter", field);
    expect(await choosing.choice).toEqual(choice);
  });

  it("draws only the entries in view of a folder of 50,000, and says how many there are", async () => {
    void (await ask());
    const many = listing(
      "/w",
      Array.from(
        { length: 50_000 },
        (_, i) => ["file", "part-" + String(i).padStart(5, "0") + ".talvo"] as ["file", string],
      ),
    );
    await answer(0, many);
    const options = container.querySelectorAll('[role="option"]');
    expect(options.length).toBeGreaterThan(0);
    expect(options.length).toBeLessThan(50);
    expect(options[0].getAttribute("aria-setsize")).toBe("50000");
    expect(chosen()).toBe("part-00000.talvo");
  });
});
