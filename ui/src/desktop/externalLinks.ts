// External addresses never navigate the page's window: in the desktop shell
// they go to the shell's `open_url`, in a browser to a new tab without an
// opener. The window also refuses to leave its origin, but the page does not
// rely on that.
import { invoke, isDesktop } from "./ipc";

export function isExternalUrl(href: string | null | undefined): boolean {
  return typeof href === "string" && /^\s*https?:/i.test(href);
}

export function openExternal(url: string): void {
  if (isDesktop()) {
    invoke("open_url", { url }).catch((error: unknown) => console.warn("open_url", error));
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Catches clicks on links to external addresses anywhere in the page. */
export function interceptExternalLinks(root: Document): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button > 1) return;
    const anchor = (event.target as Element | null)?.closest?.("a[href]");
    const href = anchor?.getAttribute("href");
    if (!anchor || !isExternalUrl(href)) return;
    event.preventDefault();
    openExternal((anchor as HTMLAnchorElement).href);
  };
  root.addEventListener("click", onClick, true);
  root.addEventListener("auxclick", onClick, true);
  return () => {
    root.removeEventListener("click", onClick, true);
    root.removeEventListener("auxclick", onClick, true);
  };
}

/** Pinching zooms the viewport, never the page. */
export function preventPagePinch(root: Document): () => void {
  const prevent = (event: Event) => event.preventDefault();
  const names = ["gesturestart", "gesturechange", "gestureend"];
  for (const name of names) root.addEventListener(name, prevent, { passive: false });
  return () => {
    for (const name of names) root.removeEventListener(name, prevent);
  };
}
