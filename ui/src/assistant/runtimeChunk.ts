// The assistant's working part (the sessions' sync, the branch view, follow mode, the composer's
// host and the banners over the viewport) is a chunk of its own, loaded as the session starts
// its services or when a command first needs it, and joined to the page as it comes.
import { chunk } from "../ui/lazy";

export const assistantRuntime = chunk("the assistant", () =>
  import("./runtime").then((module) => {
    module.installRuntime();
    return module;
  }),
);
