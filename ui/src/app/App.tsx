// The application root: starts the page once and shows the frame.
import { useEffect } from "react";
import { installCommands } from "../commands";
import { installFeatureDialog } from "../dialog/install";
import { installFiles } from "../files/install";
import { installMaterials } from "../materials/install";
import { installFea } from "../fea/install";
import { Frame } from "../frame/Frame";
import { installViewport } from "../viewport/install";
import { installSketcher } from "../sketch/install";
import { installRibbon } from "../ribbon/WorkspaceRibbon";
import { installTimeline } from "../timeline/Timeline";
import { installBrowser } from "../browser/BrowserTree";
import { installMenus } from "../browser/Menus";
import { installTabs } from "../tabs/DocumentTabs";
import { installNotes } from "../notes/install";
import { installReports } from "../reports/install";
import { startPage } from "./startup";

installCommands();
installFeatureDialog();
installViewport();
installSketcher();
installFiles();
installMaterials();
installFea();
installRibbon();
installTimeline();
installBrowser();
installMenus();
installTabs();
installNotes();
installReports();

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
