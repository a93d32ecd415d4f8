// The application root. The frame, workspaces and viewport mount here as they
// are built; for now it shows the product name.
export function App() {
  return (
    <main
      style={{ display: "grid", placeItems: "center", height: "100%", fontFamily: "var(--font-display)" }}
    >
      <h1 style={{ fontWeight: 500, letterSpacing: "0.02em" }}>Talvo</h1>
    </main>
  );
}
