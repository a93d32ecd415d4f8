import { useEffect } from "react";
import { bootSession } from "./session/boot";
import { currentSession } from "./session/session";
import { useMainStore } from "./store/mainStore";

// The application root. The frame, workspaces and viewport mount here as they
// are built; for now it shows the product name and starts the session.
export function App() {
  const connection = useMainStore((s) => s.connection);
  const docId = useMainStore((s) => s.docId);
  useEffect(() => {
    void bootSession({
      backendSetting: import.meta.env.VITE_BACKEND_URL,
      testHook: import.meta.env.VITE_TEST_HOOK === "1",
    });
    return () => currentSession()?.stop();
  }, []);
  return (
    <main
      data-connection={connection}
      data-doc={docId ?? ""}
      style={{ display: "grid", placeItems: "center", height: "100%", fontFamily: "var(--font-display)" }}
    >
      <h1 style={{ fontWeight: 500, letterSpacing: "0.02em" }}>Talvo</h1>
    </main>
  );
}
