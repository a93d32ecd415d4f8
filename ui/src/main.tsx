import { createRoot } from "react-dom/client";
import { App } from "./App";
import "./mock/register";
import "./styles/index.css";

createRoot(document.getElementById("root")!).render(<App />);
