import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import {
  breadcrumbs,
  filterExtensions,
  fileSizeText,
  parseWholeNumber,
  pickComponentFile,
  pinChoice,
  stepIndex,
  useFileRequestStore,
} from "./fileBrowser";

describe("file browser rules", () => {
  it("lists the filters' extensions once, dotted and lower-cased", () => {
    expect(
      filterExtensions([
        { name: "a", extensions: ["STEP", ".stp"] },
        { name: "b", extensions: ["step", "talvo"] },
      ]),
    ).toEqual([".step", ".stp", ".talvo"]);
  });

  const roots = [
    { path: "/home/u", label: "Home" },
    { path: "/home/u/Documents", label: "Documents" },
  ];

  it.each([
    [
      "/home/u/Documents/a/b",
      [
        { label: "Documents", path: "/home/u/Documents" },
        { label: "a", path: "/home/u/Documents/a" },
        { label: "b", path: "/home/u/Documents/a/b" },
      ],
    ],
    ["/home/u", [{ label: "Home", path: "/home/u" }]],
    ["/home/user2/x", [{ label: "/home/user2/x", path: "/home/user2/x" }]],
    ["C:\\Users\\u", [{ label: "C:\\Users\\u", path: "C:\\Users\\u" }]],
  ])("crumbs of %s", (path, crumbs) => {
    expect(breadcrumbs(path, roots)).toEqual(crumbs);
  });

  it("a given root with a backslash path", () => {
    expect(breadcrumbs("C:\\Users\\u", [], { path: "C:\\" })).toEqual([
      { label: "C:\\", path: "C:\\" },
      { label: "Users", path: "C:\\Users" },
      { label: "u", path: "C:\\Users\\u" },
    ]);
  });

  it.each([
    [undefined, ""],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [10 * 1024, "10 KB"],
    [5.5 * 1024 * 1024, "5.5 MB"],
    [3 * 1024 ** 5, "3072 TB"],
  ])("size %j reads %j", (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });

  it.each([
    [" ", null],
    ["42", 42],
    ["4.2", "invalid"],
    ["-1", "invalid"],
  ])("whole number %j is %j", (text, value) => {
    expect(parseWholeNumber(text)).toBe(value);
  });

  it.each([
    [0, -1, 1, -1],
    [3, -1, 1, 0],
    [3, -1, -1, 2],
    [3, 2, 1, 2],
    [3, 1, -5, 0],
  ])("in %i rows from %i by %i gives %i", (length, index, step, to) => {
    expect(stepIndex(length, index, step)).toBe(to);
  });
});

describe("pinned revisions", () => {
  it.each([
    ["12", { path: "/p.talvo", revision: 12 }],
    ["", { path: "/p.talvo" }],
    [" 7 ", { path: "/p.talvo", revision: 7 }],
    ["12a", null],
    ["-1", null],
  ])("pin %j chooses %j", (text, choice) => {
    expect(pinChoice("/p.talvo", text)).toEqual(choice);
  });
});

describe("file requests", () => {
  let shell: FakeShell | null = null;
  afterEach(() => {
    shell?.remove();
    shell = null;
    const pending = useFileRequestStore.getState().request;
    if (pending) useFileRequestStore.getState().answer(pending.id, null);
  });

  it("a new request answers the pending one with nothing; a stale answer changes nothing", async () => {
    const store = useFileRequestStore.getState();
    const first = store.ask({ title: "A", filters: [], revision: false });
    const firstId = useFileRequestStore.getState().request!.id;
    const second = store.ask({ title: "B", filters: [], revision: false });
    expect(await first).toBeNull();
    store.answer(firstId, { path: "/late" });
    expect(useFileRequestStore.getState().request?.title).toBe("B");
    store.answer(useFileRequestStore.getState().request!.id, { path: "/b.talvo" });
    expect(await second).toEqual({ path: "/b.talvo" });
    expect(useFileRequestStore.getState().request).toBeNull();
  });

  it("in the shell the native dialog picks; revisions go on in the page with the path picked", async () => {
    shell = installFakeShell({ "plugin:dialog|open": "/w/part.talvo" });
    expect(await pickComponentFile({ title: "Insert", filters: [], revision: false })).toEqual({
      path: "/w/part.talvo",
    });
    const choosing = pickComponentFile({ title: "Insert", filters: [], revision: true });
    await new Promise((resolve) => setTimeout(resolve, 0));
    const request = useFileRequestStore.getState().request!;
    expect(request.picked).toBe("/w/part.talvo");
    request.resolve({ path: "/w/part.talvo", revision: 3 });
    expect(await choosing).toEqual({ path: "/w/part.talvo", revision: 3 });
  });
});
