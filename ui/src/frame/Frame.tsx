// The page's one screen: header, body (sidebar, main column, side panels),
// status bar, and what is drawn over them.
import { useEffect } from "react";
import { I18nProvider } from "react-aria-components";
import { useMainStore, layoutClass, showsWorkspaceTabs } from "../store";
import { ConfirmProvider } from "../ui/Dialog";
import { Separator } from "../ui/Feedback";
import { preloadWidgets } from "../ui/lateWidgets";
import { ToastProvider } from "../ui/Toast";
import { Header } from "./Header";
import { MainColumn } from "./MainColumn";
import { Overlays } from "./Overlays";
import { SidePanels } from "./SidePanels";
import { Sidebar } from "./Sidebar";
import { StatusBar } from "./StatusBar";
import { useWindowWidth } from "../ui/useWindowWidth";
import { onWindowKey } from "./keys";

/** The page root carries the theme as its class and as `data-theme`. */
export function applyTheme(root: HTMLElement, theme: "dark" | "light"): void {
  root.classList.toggle("dark", theme === "dark");
  root.classList.toggle("light", theme === "light");
  root.dataset.theme = theme;
}

export function Frame() {
  const width = useWindowWidth();
  const layout = layoutClass(width);
  const theme = useMainStore((s) => s.theme);

  useEffect(() => applyTheme(document.documentElement, theme), [theme]);
  useEffect(() => {
    addEventListener("keydown", onWindowKey);
    return () => removeEventListener("keydown", onWindowKey);
  }, []);
  useEffect(() => {
    // The widgets no first screen shows are fetched once the frame has painted, ahead of the
    // first dialog or panel that draws one.
    const painted = requestAnimationFrame(() => setTimeout(preloadWidgets));
    return () => cancelAnimationFrame(painted);
  }, []);

  return (
    <I18nProvider locale="en-US">
      <ToastProvider>
        <ConfirmProvider>
          <div className="zorvi-shell" data-layout={layout}>
            <Header layout={layout} workspaceTabs={showsWorkspaceTabs(width)} />
            <Separator />
            <div className="relative flex min-h-0 flex-1">
              <Sidebar layout={layout} windowWidth={width} />
              <MainColumn />
              <SidePanels />
            </div>
            <Separator />
            <StatusBar phone={layout === "phone"} />
            <Overlays />
          </div>
        </ConfirmProvider>
      </ToastProvider>
    </I18nProvider>
  );
}
