// The application root: starts the page once and shows the frame.
import { useEffect } from "react";
import { Frame } from "../frame/Frame";
import { installPage } from "./install";
import { startPage } from "./startup";

installPage();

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
