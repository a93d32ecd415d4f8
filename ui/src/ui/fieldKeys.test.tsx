// @vitest-environment jsdom
// A text field of the kit given a key handler passes on every key the handler leaves alone, to
// the form around it and to the page; a key the handler used stays with the field. Each kind of
// text field is held to it: text, search, number and the text area.
import { act, type ComponentType } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { KeyboardEvent } from "react-aria-components";
import { mountRoot, unmountRoot, type MountedRoot } from "../base/domTesting";
import { TextArea } from "./Display";
import { NumberField, SearchField, TextField } from "./Field";

type KeyProps = { "aria-label": string; onKeyDown: (event: KeyboardEvent) => void };

const FIELDS: [string, ComponentType<KeyProps>][] = [
  ["text field", TextField as ComponentType<KeyProps>],
  ["search field", SearchField as ComponentType<KeyProps>],
  ["number field", NumberField as ComponentType<KeyProps>],
  ["text area", TextArea as ComponentType<KeyProps>],
];

/** The field's own keys: Enter by preventing its default, F2 by stopping it. */
function fieldKeys(event: KeyboardEvent): void {
  if (event.key === "Enter") event.preventDefault();
  else if (event.key === "F2") event.stopPropagation();
}

let mounted: MountedRoot;
let formHeard: string[];
let pageHeard: string[];
const onPage = (event: globalThis.KeyboardEvent) => pageHeard.push(event.key);

beforeEach(() => {
  mounted = mountRoot();
  formHeard = [];
  pageHeard = [];
  window.addEventListener("keydown", onPage);
});

afterEach(() => {
  window.removeEventListener("keydown", onPage);
  unmountRoot(mounted);
});

function press(key: string, init: KeyboardEventInit = {}): void {
  const input = mounted.container.querySelector("input, textarea");
  if (!input) throw new Error("no field drawn");
  act(() => {
    input.dispatchEvent(
      new window.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }),
    );
  });
}

describe.each(FIELDS)("a %s with a key handler", (_, Field) => {
  beforeEach(() => {
    act(() =>
      mounted.root.render(
        <div onKeyDown={(event) => formHeard.push(event.key)}>
          <Field aria-label="Field" onKeyDown={fieldKeys} />
        </div>,
      ),
    );
  });

  it("passes on the keys it leaves alone: Escape to its form, Ctrl+S to the page", () => {
    press("Escape");
    press("s", { ctrlKey: true });
    expect(formHeard).toEqual(["Escape", "s"]);
    expect(pageHeard).toEqual(["Escape", "s"]);
  });

  it("keeps the keys it used, by preventing their default or stopping them", () => {
    press("Enter");
    press("F2");
    expect(formHeard).toEqual([]);
    expect(pageHeard).toEqual([]);
  });
});
