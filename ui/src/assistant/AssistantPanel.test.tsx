// @vitest-environment jsdom
// The assistant panel over a store that holds sessions and transcripts as the
// sync leaves them; the sessions module's calls are watched, not made.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainState, resetMainStore } from "../store";
import { assistantState, resetAssistantStore } from "./assistantStore";
import { AssistantPanel } from "./AssistantPanel";
import { openNewSessionForm } from "./Board";
import { readAttachments } from "./attachments";
import type { SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import { foldEvents, emptyTranscript, type SessionEvent } from "./transcript";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement;

beforeEach(() => {
  resetMainStore();
  resetAssistantStore();
  mainState().set({ docId: "d" });
  // The panel is shown on a server that answered, with its provider known.
  assistantState().set({
    supported: true,
    provider: { provider: "claude-code", available: true },
    settings: {},
  });
  vi.spyOn(sessions, "loadProvider").mockResolvedValue(null);
  vi.spyOn(sessions, "loadSettings").mockResolvedValue();
  vi.spyOn(sessions, "fetchTranscript").mockResolvedValue();
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host?.remove();
  vi.restoreAllMocks();
});

function render() {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(<AssistantPanel />));
}

const text = () => host.textContent ?? "";
const button = (name: string) =>
  [...host.querySelectorAll("button")].find(
    (b) => b.textContent === name || b.getAttribute("aria-label") === name,
  );

function session(over: Partial<SessionRecord>): SessionRecord {
  return { id: "s1", doc_id: "d", title: "Fillet edges", status: "running", last_activity: 1, ...over };
}

function withSessions(...list: SessionRecord[]) {
  assistantState().set({ sessions: Object.fromEntries(list.map((s) => [s.id, s])) });
}

function chatOn(s: SessionRecord, events: SessionEvent[]) {
  withSessions(s);
  const t = { ...foldEvents(emptyTranscript(), events), loaded: true };
  assistantState().set({ transcripts: { [s.id]: t }, view: "chat", activeId: s.id });
}

describe("the board", () => {
  it("shows the columns that have sessions in order, with the pending requests as tags", () => {
    withSessions(
      session({ id: "a", status: "review", title: "A" }),
      session({
        id: "b",
        status: "needs_you",
        title: "B",
        attention: { reason: "permission" },
        pending: [{ request_id: "1" }, { request_id: "2", question: { questions: [{ question: "?" }] } }],
      }),
      session({ id: "c", status: "failed", title: "C" }),
      session({ id: "d", status: "done", title: "D", archived: true }),
    );
    render();
    const columns = [...host.querySelectorAll("section h3")].map((h) => h.childNodes[0].textContent);
    expect(columns).toEqual(["Needs you", "Review", "Failed"]);
    expect(text()).toContain("1 permission");
    expect(text()).toContain("1 question");
    expect(text()).toContain("Needs you · permission");
    expect(text()).not.toContain("D");
  });

  it("says how to start without sessions", () => {
    render();
    expect(text()).toContain(
      "No sessions yet. Start one here, or select geometry and press C to comment on it.",
    );
  });

  it("the signed-out Claude app offers Retry, not Settings", () => {
    assistantState().set({
      provider: { provider: "claude-code", available: false, code: "unauthenticated" },
    });
    render();
    expect(text()).toContain(
      "The assistant is not signed in. Sign in to Claude on this computer, then retry.",
    );
    expect(button("Retry")).toBeDefined();
    expect(button("Settings")).toBeUndefined();
  });

  it("enables Start with a prompt, and Ctrl+Enter starts", async () => {
    const create = vi.spyOn(sessions, "createSession").mockResolvedValue(session({}));
    render();
    act(() => openNewSessionForm());
    expect(button("Start")?.disabled).toBe(true);
    act(() =>
      assistantState().set({ composer: { ...assistantState().composer, prompt: "Round the top edges" } }),
    );
    expect(button("Start")?.disabled).toBe(false);
    const prompt = host.querySelector("textarea[aria-label=Prompt]")!;
    await act(async () => {
      prompt.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true }));
    });
    expect(create).toHaveBeenCalledWith(expect.objectContaining({ prompt: "Round the top edges" }));
    expect(assistantState().composer).toBeNull();
  });
});

describe("the chat", () => {
  it("hides thinking when asked but keeps Thinking… on the working line", () => {
    assistantState().setShowThinking(false);
    chatOn(session({}), [
      { type: "user_message", seq: 1, ts: 1, text: "go" },
      { type: "thinking_delta", seq: 2, ts: 2, message_id: "m", text: "hmm secret plan" },
    ]);
    render();
    expect(text()).not.toContain("hmm secret plan");
    expect(host.querySelector("[data-testid=working-line]")?.textContent).toMatch(/^Thinking… /);
  });

  it("shows a failed session's error with its code and log", () => {
    chatOn(session({ status: "failed", error: { code: "E1", message: "boom", log_tail: ["line 1"] } }), []);
    render();
    const banner = [...host.querySelectorAll("[title=E1]")];
    expect(banner).toHaveLength(1);
    expect(banner[0].textContent).toContain("boom");
    expect(banner[0].querySelector("summary")?.textContent).toBe("Log");
    expect(button("Retry")).toBeDefined();
  });

  it("ends an interrupted turn with its cost and time", () => {
    chatOn(session({ status: "needs_you" }), [
      { type: "user_message", seq: 1, ts: 1, text: "go" },
      { type: "turn_end", seq: 2, ts: 2, interrupted: true, cost_usd: 0.5, duration_ms: 3200 },
    ]);
    render();
    expect(host.querySelector("[data-testid=turn-end]")?.textContent).toBe("Interrupted · $0.50 · 3.2 s");
    expect(button("Continue")).toBeDefined();
  });

  it("Ask for changes puts the request into an empty draft", () => {
    vi.stubGlobal("requestAnimationFrame", (f: () => void) => setTimeout(f, 0));
    chatOn(session({ status: "review", branch: "s1-work" }), [
      {
        type: "review",
        seq: 1,
        ts: 1,
        summary: { branch: "s1-work", op_count: 2, op_names: { "feature.create": 2 } },
      },
    ]);
    render();
    expect(text()).toContain("2 ops on s1-work");
    expect(text()).toContain("feature.create ×2");
    act(() => button("Ask for changes")!.click());
    expect((host.querySelector("#assistant-message") as HTMLTextAreaElement).value).toBe("Please change: ");
    vi.unstubAllGlobals();
  });

  it("a tool result names its features as buttons, its facts, pictures and at most three warnings at first", async () => {
    const select = vi.spyOn(mainState(), "selectFeature");
    const load = vi.spyOn(sessions, "loadImage").mockResolvedValue(null);
    const view = vi.spyOn(sessions, "viewBranch").mockReturnValue(true);
    mainState().set({
      document: { features: [{ id: "f1", name: "Boss1", inputs: { type: "boss" } }] } as never,
    });
    const output = {
      ok: true,
      created: ["f9"],
      affected: ["f1"],
      branch: "s1-work",
      errors: ["w1", "w2", "w3", "w4", "w5"],
      volume: 1234.5,
    };
    chatOn(session({}), [
      { type: "tool_use", seq: 1, ts: 1, tool_use_id: "t", name: "op", server: "kelda", input: {} },
      {
        type: "tool_result",
        seq: 2,
        ts: 2,
        tool_use_id: "t",
        text: JSON.stringify(output),
        images: 1,
        image_refs: [{ sha256: "ab".repeat(32) }],
      },
    ]);
    render();
    await act(async () => {});
    expect(text()).toContain("Volume: 1,234.5 mm³");
    const warnings = () =>
      [...host.querySelectorAll("[data-testid=tool-card] .text-warn")].map((p) => p.textContent);
    expect(warnings()).toEqual(["w1", "w2", "w3"]);
    act(() => button("2 more")!.click());
    expect(warnings()).toEqual(["w1", "w2", "w3", "w4", "w5"]);
    act(() => button("Fewer")!.click());
    expect(warnings()).toHaveLength(3);
    expect(load).toHaveBeenCalledWith("s1", "ab".repeat(32));
    expect(text()).toContain("Picture unavailable");
    act(() => button("Boss1")!.click());
    expect(view).not.toHaveBeenCalled();
    expect(select).toHaveBeenLastCalledWith("f1");
    act(() => button("f9")!.click());
    expect(view).toHaveBeenCalledWith("s1-work", { sessionId: "s1" });
    expect(select).toHaveBeenLastCalledWith("f9");
  });

  it("Open change set opens the review of this session's proposal", () => {
    const open = vi.spyOn(sessions, "openChangeSet").mockResolvedValue(true);
    const s = session({ status: "review", branch: "s1-work" });
    chatOn(s, [{ type: "review", seq: 1, ts: 1, summary: { branch: "s1-work", op_count: 1 } }]);
    render();
    act(() => button("Open change set")!.click());
    expect(open).toHaveBeenCalledWith(expect.objectContaining({ id: "s1" }));
  });

  it("a question is answered only when every question has an answer", () => {
    const question = {
      questions: [
        { header: "Size", question: "Which size?", options: [{ label: "M3", description: "small" }] },
        { header: "Depth", question: "How deep?", options: [] },
      ],
    };
    chatOn(session({ status: "needs_you", pending: [{ request_id: "q1", question }] }), [
      { type: "permission_request", seq: 1, ts: 1, request_id: "q1", tool_name: "AskUserQuestion", question },
    ]);
    render();
    expect(text()).toContain("The assistant asks you 2 questions");
    expect(button("Answer")?.disabled).toBe(true);
    act(() => (host.querySelector("input[type=radio]") as HTMLInputElement).click());
    expect(button("Answer")?.disabled).toBe(true);
  });
});

describe("attachments", () => {
  it("refuses the eleventh file and keeps ten", async () => {
    const files = Array.from(
      { length: 11 },
      (_, i) => new File(["x"], "f" + (i + 1) + ".txt", { type: "text/plain" }),
    );
    const r = await readAttachments(files, []);
    expect(r.added).toHaveLength(10);
    expect(r.added[0]).toMatchObject({ name: "f1.txt", mime: "text/plain", data: btoa("x") });
    expect(r.refusal).toBe("Not attached: f11.txt: at most 10 attachments per message");
  });
});
