// The File menu's entries that come from the shell: the demo documents in the
// Help section and the "Reopen Last File at Startup" check. In a browser
// there are none.

import { errorText } from "../base/errors";
import { BRIDGE_TEXTS, fileNameOf, invokeCommand, isDesktop } from "./bridge";

export interface DemoEntry {
  /** The file name without its document extension. */
  label: string;
  run(): void;
}

export interface ReopenEntry {
  on: boolean;
  toggle(on: boolean): void;
}

export interface ShellMenuDeps {
  openDemo(path: string): void;
  setDemos(demos: DemoEntry[]): void;
  /** The Startup entry, or null to hide it. */
  setReopen(entry: ReopenEntry | null): void;
  toast(kind: "error", text: string): void;
}

export function demoLabel(path: string): string {
  return fileNameOf(path).replace(/\.(talvo|kelda)$/, "");
}

export async function loadShellMenus(deps: ShellMenuDeps): Promise<void> {
  if (!isDesktop()) return;
  const listed = await invokeCommand<unknown>("demo_documents").catch(() => []);
  const paths = Array.isArray(listed) ? listed.filter((p): p is string => typeof p === "string") : [];
  deps.setDemos(paths.map((path) => ({ label: demoLabel(path), run: () => deps.openDemo(path) })));

  const answer = await invokeCommand<unknown>("reopen_last").catch(() => null);
  if (typeof answer !== "boolean") {
    deps.setReopen(null);
    return;
  }
  let on = answer;
  const toggle = (next: boolean) => {
    const before = on;
    on = next;
    deps.setReopen({ on, toggle });
    invokeCommand("set_reopen_last", { on: next }).catch((error) => {
      on = before;
      deps.setReopen({ on, toggle });
      deps.toast("error", BRIDGE_TEXTS.startupFailed(errorText(error)));
    });
  };
  deps.setReopen({ on, toggle });
}
