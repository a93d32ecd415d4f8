// The application root: starts the page once and shows the frame.
import { useEffect } from "react";
import { registerAllCommands } from "../commands";
import { installFeatureDialog } from "../dialog/install";
import { installFiles } from "../files/install";
import { Frame } from "../frame/Frame";
import { startPage } from "./startup";

registerAllCommands();
installFeatureDialog();
installFiles();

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
