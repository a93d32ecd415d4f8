// The text a refused document change is told with, for every shape a refusal comes in.
import { describe, expect, it } from "vitest";
import { rejectionText } from "./errorsText";

/** A backend error as the client throws it: its own message and the typed errors it carried. */
class BackendError extends Error {
  constructor(
    message: string,
    readonly errors: { message: string }[] = [],
  ) {
    super(message);
  }
}

const readOnly = new BackendError("the document is read-only");
const typed = new BackendError("op rejected", [{ message: "no target" }, { message: "bad size" }]);

describe("rejectionText", () => {
  it.each([
    ["a refusal's messages", { ok: false, errors: [{ message: "a" }, { message: "b" }] }, "a\nb"],
    ["a refusal without messages", { ok: false, errors: [] }, "the change was rejected"],
    ["a refusal without errors", { ok: false }, "the change was rejected"],
    [
      "a refusal whose messages are empty",
      { ok: false, errors: [{ message: "" }] },
      "the change was rejected",
    ],
    ["a backend error's typed messages", typed, "no target\nbad size"],
    ["a backend error's own message", readOnly, "the document is read-only"],
    ["a thrown error without a message", new Error(""), "the change was rejected"],
    ["a thrown text", "no session", "no session"],
    ["nothing", undefined, "the change was rejected"],
  ])("%s", (_, failure, text) => {
    expect(rejectionText(failure)).toBe(text);
  });
});
