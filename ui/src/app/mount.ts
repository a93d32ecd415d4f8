import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { App } from "./App";
import { startPage } from "./startup";

export const ROOT_MISSING = "#root missing";

export function mountPage(): void {
  const root = document.getElementById("root");
  if (!root) throw new Error(ROOT_MISSING);
  // The start-up goes first: the shell and the backend answer while the frame's first render
  // and its effects keep the page busy, instead of being asked only after them.
  startPage({
    backendSetting: import.meta.env.VITE_BACKEND_URL,
    testHook: import.meta.env.VITE_TEST_HOOK === "1",
  });
  // The last guard: a failure no panel or text caught shows in place of the frame, whose
  // "Try again" draws it anew from the stores, where every open document still is.
  createRoot(root).render(createElement(ErrorBoundary, { what: "The window" }, createElement(App)));
}
