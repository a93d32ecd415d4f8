// The application root: shows the frame; the page's start-up is begun beside it (mount.ts).
import { Frame } from "../frame/Frame";
import { installPage } from "./install";

installPage();

export function App() {
  return <Frame />;
}
