// The application root: starts the page once and shows the frame.
import { useEffect } from "react";
import { registerAllCommands } from "../commands";
import { Frame } from "../frame/Frame";
import { registerRibbon } from "../ribbon/WorkspaceRibbon";
import { startPage } from "./startup";

registerAllCommands();
registerRibbon();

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
