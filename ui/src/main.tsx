import "./styles/index.css";
import { mountPage } from "./app/mount";
import { isMockMode } from "./session";

// The in-page mock backend is a chunk of its own, fetched only when the address asks
// for it; it registers itself before the page starts its session. Should the chunk
// not load, the page starts anyway and its session says the mock is not available.
if (isMockMode()) {
  import("./mock/register").then(
    () => mountPage(),
    (error: unknown) => {
      console.error("mock backend", error);
      mountPage();
    },
  );
} else {
  mountPage();
}
