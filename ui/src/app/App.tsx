// The application root: starts the page once and shows the frame.
import { useEffect } from "react";
import { registerAllCommands } from "../commands";
import { installFeatureDialog } from "../dialog/install";
import { installFiles } from "../files/install";
import { installMaterials } from "../materials/install";
import { Frame } from "../frame/Frame";
import { installViewport } from "../viewport/install";
import { installSketcher } from "../sketch/install";
import { registerRibbon } from "../ribbon/WorkspaceRibbon";
import { registerTimeline } from "../timeline/Timeline";
import { registerBrowser } from "../browser/BrowserTree";
import { registerMenus } from "../browser/Menus";
import { registerTabs } from "../tabs/DocumentTabs";
import { startPage } from "./startup";

registerAllCommands();
installFeatureDialog();
installViewport();
installSketcher();
installFiles();
installMaterials();
registerRibbon();
registerTimeline();
registerBrowser();
registerMenus();
registerTabs();

export function App() {
  useEffect(
    () =>
      startPage({
        backendSetting: import.meta.env.VITE_BACKEND_URL,
        testHook: import.meta.env.VITE_TEST_HOOK === "1",
      }),
    [],
  );
  return <Frame />;
}
