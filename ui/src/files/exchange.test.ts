import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { RpcFailure } from "../session/scriptedBackend";
import { type BackendSession, useTabsStore } from "../session";
import { mainState } from "../store";
import {
  CHUNK,
  componentsNote,
  convertMeshFile,
  importDxf,
  importStep,
  openPicked,
  pmiExportNote,
  pmiImportNote,
  save,
  saveAs,
  openFile,
  progressText,
  saveFile,
  uploadBlob,
  useExchangeStore,
  viewFileName,
} from "./exchange";
import { documentBytes, edit, type FilesBackend, openDoc, startFilesSession, toastTexts } from "./testing";

let backend: FilesBackend;
let session: BackendSession;
let shell: FakeShell | null = null;

beforeEach(async () => {
  ({ backend, session } = await startFilesSession());
});

afterEach(() => {
  session.stop();
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
});

const tabs = () => useTabsStore.getState();
const text = (bytes: unknown) => new TextDecoder().decode(bytes as Uint8Array);

describe("the name Export View offers", () => {
  it.each([
    [null, "view-view.png"],
    ["", "view-view.png"],
    ["Bracket v2.talvo", "Bracket v2-view.png"],
    ["line\none\ttab\u0000.talvo", "line one tab-view.png"],
    ["a: b*c?.talvo", "a b c-view.png"],
    ["..", "Untitled-view.png"],
    [".hidden", "hidden-view.png"],
    [". . .x.talvo", "x-view.png"],
    ["\u202egnp.exe", "gnp-view.png"],
    ["half\ud800.talvo", "half-view.png"],
    ["x".repeat(300), "x".repeat(246) + "-view.png"],
    ["é".repeat(300), "é".repeat(123) + "-view.png"],
    ["€".repeat(100) + ".talvo", "€".repeat(82) + "-view.png"],
    // Four bytes a character, two UTF-16 units: 61 fit, and no half of one is left.
    ["😀".repeat(100), "😀".repeat(61) + "-view.png"],
    ["x".repeat(245) + " y", "x".repeat(245) + "-view.png"],
  ])("for the document %j is %j", (name, file) => {
    expect(viewFileName(name)).toBe(file);
    expect(new TextEncoder().encode(file).length).toBeLessThanOrEqual(255);
  });
});

describe("upload", () => {
  // Every chunk declares the whole file's size, so a backend can refuse a file too large at once.
  it.each([
    [0, [{ offset: 0, final: true, size: 0, declared: 0, upload_id: undefined }], [1]],
    [CHUNK, [{ offset: 0, final: true, size: CHUNK, declared: CHUNK, upload_id: undefined }], [1]],
    [
      CHUNK + 1,
      [
        { offset: 0, final: false, size: CHUNK, declared: CHUNK + 1, upload_id: undefined },
        { offset: CHUNK, final: true, size: 1, declared: CHUNK + 1, upload_id: "u1" },
      ],
      [CHUNK / (CHUNK + 1), 1],
    ],
  ])(
    "%i bytes go up in these chunks, with this progress",
    // Encoding and decoding 4 MiB of Base64 takes seconds on a loaded machine.
    { timeout: 60_000 },
    async (length, chunks, shares) => {
      const progress: number[] = [];
      const digest = await uploadBlob(new Uint8Array(length), "part.step", (share) => progress.push(share));
      expect(backend.chunks).toEqual(chunks);
      expect(progress).toEqual(shares);
      expect(digest).toMatch(/^[0-9a-f]{64}$/);
      const sent = backend.calls.filter((c) => c.method === "exchange.upload_blob");
      expect(new Set(sent.map((c) => c.params.sha256))).toEqual(new Set([digest]));
      expect(sent[0].params.filename).toBe("part.step");
    },
  );

  it("digests the whole file once, as SHA-256 in lower-case hex", async () => {
    expect(await uploadBlob(new Uint8Array(0), "e")).toBe(
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
    );
  });
});

describe("saving to disk", () => {
  beforeEach(() => {
    shell = installFakeShell({ "plugin:dialog|save": "/home/u/Typed name" });
  });

  it("writes a document through write_document with the path percent-encoded, anything else through fs", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    expect(await saveFile("a.talvo", bytes, "x", [], "/home/u/My Part #1.TALVO")).toBe(
      "/home/u/My Part #1.TALVO",
    );
    expect(await saveFile("a.stl", bytes, "x", [], "/home/u/a b.stl")).toBe("/home/u/a b.stl");
    const writes = shell!.calls.filter((c) => c.cmd !== "plugin:dialog|save");
    expect(writes).toEqual([
      {
        cmd: "write_document",
        args: bytes,
        options: { headers: { path: "%2Fhome%2Fu%2FMy%20Part%20%231.TALVO" } },
      },
      { cmd: "plugin:fs|write_file", args: bytes, options: { headers: { path: "%2Fhome%2Fu%2Fa%20b.stl" } } },
    ]);
  });

  it("a Save As name typed without an extension becomes a .talvo document", async () => {
    const docId = await openDoc(backend, "Bracket", null);
    await edit(backend, docId);
    expect(await saveAs()).toBe(true);
    expect(shell!.argsOf("plugin:dialog|save")).toEqual([
      {
        options: {
          title: "Save",
          defaultPath: "Bracket.talvo",
          filters: [{ name: "Talvo document", extensions: ["talvo", "kelda"] }],
        },
      },
    ]);
    const [write] = shell!.calls.filter((c) => c.cmd === "write_document");
    expect(write.options).toEqual({ headers: { path: encodeURIComponent("/home/u/Typed name.talvo") } });
    expect(text(write.args)).toBe(documentBytes(docId, 1));
    expect(tabs().findTab(docId)).toMatchObject({ filePath: "/home/u/Typed name.talvo", dirty: false });
    expect(shell!.argsOf("remember_file")).toEqual([{ path: "/home/u/Typed name.talvo" }]);
    expect(toastTexts()).toContain("Saved /home/u/Typed name.talvo");
  });

  it("Save without a file is Save As, and cancelling it leaves the tab dirty", async () => {
    shell!.answers.set("plugin:dialog|save", null);
    const docId = await openDoc(backend, "Bracket", null);
    await edit(backend, docId);
    expect(await save()).toBe(false);
    expect(tabs().findTab(docId)?.dirty).toBe(true);
    expect(shell!.argsOf("write_document")).toEqual([]);
    expect(useExchangeStore.getState().busy).toBeNull();
  });

  it.each([
    ["Save", save],
    ["Save As", saveAs],
  ])("%s: an edit made while saving keeps the tab dirty", async (_name, run) => {
    const docId = await openDoc(backend, "Bracket", "/home/u/Bracket.talvo");
    await edit(backend, docId);
    const exported = backend.handlers.get("exchange.export")!;
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    backend.handlers.set("exchange.export", async (p, b) => {
      const answer = exported(p, b);
      await held;
      return answer;
    });
    const saving = run();
    await vi.waitFor(() => expect(backend.count("exchange.export")).toBe(1));
    await edit(backend, docId);
    release();
    expect(await saving).toBe(true);
    expect(tabs().findTab(docId)?.dirty).toBe(true);
  });

  it("Save writes the document to its own file and marks it saved", async () => {
    const docId = await openDoc(backend, "Bracket", "/home/u/Bracket.talvo");
    await edit(backend, docId);
    expect(await save()).toBe(true);
    expect(shell!.argsOf("plugin:dialog|save")).toEqual([]);
    const [write] = shell!.calls.filter((c) => c.cmd === "write_document");
    expect(write.options).toEqual({ headers: { path: "%2Fhome%2Fu%2FBracket.talvo" } });
    expect(tabs().findTab(docId)?.dirty).toBe(false);
    expect(toastTexts()).toContain("Saved /home/u/Bracket.talvo");
  });

  it("a failed write leaves the tab as it was and says why", async () => {
    shell!.answers.set("write_document", new Error("/home/u/Bracket.talvo: Permission denied"));
    const docId = await openDoc(backend, "Bracket", "/home/u/Bracket.talvo");
    await edit(backend, docId);
    expect(await save()).toBe(false);
    expect(tabs().findTab(docId)?.dirty).toBe(true);
    expect(toastTexts()).toContain("Save failed: /home/u/Bracket.talvo: Permission denied");
  });
});

describe("opening", () => {
  it("a file whose path a tab holds only activates that tab", async () => {
    const first = await openDoc(backend, "A", "/w/a.talvo");
    await openDoc(backend, "B", "/w/b.talvo");
    expect(await openPicked({ name: "a.talvo", bytes: new Uint8Array(3), path: "/w/a.talvo" })).toBe(true);
    expect(mainState().docId).toBe(first);
    expect(backend.chunks).toEqual([]);
  });

  it("a document opens in a tab with its path, is remembered and announced", async () => {
    shell = installFakeShell();
    expect(await openPicked({ name: "gear.talvo", bytes: new Uint8Array([7]), path: "/w/gear.talvo" })).toBe(
      true,
    );
    const tab = tabs().shownTab();
    expect(tab?.filePath).toBe("/w/gear.talvo");
    expect(backend.calls.find((c) => c.method === "exchange.import")?.params).toMatchObject({
      kind: "kelda",
      filename: "gear.talvo",
    });
    expect(shell.argsOf("remember_file")).toEqual([{ path: "/w/gear.talvo" }]);
    expect(toastTexts()).toContain("Opened gear.talvo");
  });

  it("a STEP file whose import fails closes the empty tab it made", async () => {
    backend.handlers.set("exchange.import", () => {
      throw new RpcFailure({ code: -32602, message: "not a STEP file" });
    });
    expect(await openPicked({ name: "part.step", bytes: new Uint8Array(4) })).toBe(false);
    const made = backend.calls.filter((c) => c.method === "doc.create").map((c) => c.params.name);
    expect(made).toContain("part");
    const part = [...backend.docs.values()].find((d) => d.document.name === "part")!;
    expect(tabs().findTab(part.doc_id)).toBeUndefined();
    expect(toastTexts()).toContain("Opening part.step failed: not a STEP file");
  });
});

describe("picking a file for a command", () => {
  it("Mesh to B-rep shows its label while the file is read, then the upload's progress", async () => {
    await openDoc(backend, "A", null);
    const seen: string[] = [];
    const unsubscribe = useExchangeStore.subscribe((s) => {
      const shown =
        s.busy === null ? "idle" : s.busy + (s.progress === null ? "" : " " + progressText(s.progress));
      if (seen.at(-1) !== shown) seen.push(shown);
    });
    shell = installFakeShell({
      "plugin:dialog|open": "/home/u/scan.stl",
      "plugin:fs|read_file": () => {
        seen.push("reading");
        return new Uint8Array(CHUNK + 1).buffer;
      },
    });
    expect(await convertMeshFile()).toBe(true);
    unsubscribe();
    expect(seen).toEqual([
      "Uploading scan.stl",
      "reading",
      "idle",
      "Uploading scan.stl",
      "Uploading scan.stl 100 %",
      "idle",
    ]);
    expect(mainState().dialog).toMatchObject({ inputs: { file: { filename: "scan.stl", size: CHUNK + 1 } } });
  }, 60_000);

  // The shell reads only below the permitted folders; a refused read used to end the command unsaid.
  const refused = new Error("/mnt/parts/bracket.step: forbidden path");
  it.each([
    ["Open", openFile],
    ["Import STEP", importStep],
    ["Mesh to B-rep", convertMeshFile],
  ] as const)("%s says why a chosen file cannot be read", async (title, command) => {
    await openDoc(backend, "A", null);
    shell = installFakeShell({
      "plugin:dialog|open": "/mnt/parts/bracket.step",
      "plugin:fs|read_file": refused,
    });
    expect(await command()).toBe(false);
    expect(toastTexts()).toContain(title + " failed: /mnt/parts/bracket.step: forbidden path");
    expect(backend.chunks).toEqual([]);
  });

  it("Import DXF says why a chosen file cannot be read", async () => {
    await openDoc(backend, "A", null);
    // The selected feature is a sketch, the import's target.
    const document = mainState().document!;
    mainState().set({
      selectedFeatureId: "sk1",
      document: {
        ...document,
        features: [{ id: "sk1", name: "Sketch", inputs: { type: "sketch" } }],
      } as never,
    });
    shell = installFakeShell({ "plugin:dialog|open": "/mnt/plan.dxf", "plugin:fs|read_file": refused });
    expect(await importDxf()).toBe(false);
    expect(toastTexts()).toContain("Import DXF failed: /mnt/parts/bracket.step: forbidden path");
  });
});

describe("notes", () => {
  it.each([
    [componentsNote([]), ""],
    [componentsNote([{ occurrences: [1] }]), ", 1 component with 1 occurrence"],
    [componentsNote([{ occurrences: [1, 2] }, { occurrences: [3] }]), ", 2 components with 3 occurrences"],
    [pmiImportNote({ added: [], skipped: [] }), ""],
    [pmiImportNote({ added: [1, 2], skipped: ["a", "b"] }), ", 2 3D annotations (2 left out: a; b)"],
    [pmiExportNote(undefined), ""],
    [pmiExportNote({ written: 1, skipped: [] }), ", 1 3D annotation as semantic PMI"],
    [pmiExportNote({ written: 3, skipped: ["x"] }), ", 3 3D annotations as semantic PMI, 1 left out: x"],
  ])("%j", (note, expected) => {
    expect(note).toBe(expected);
  });
});
