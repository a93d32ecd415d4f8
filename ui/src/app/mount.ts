import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";

export const ROOT_MISSING = "#root missing";

export function mountPage(): void {
  const root = document.getElementById("root");
  if (!root) throw new Error(ROOT_MISSING);
  createRoot(root).render(createElement(App));
}
