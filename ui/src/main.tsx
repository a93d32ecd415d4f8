import { createRoot } from "react-dom/client";

function App() {
  return <div>Talvo</div>;
}

createRoot(document.getElementById("root")!).render(<App />);
