// Component tests draw the kit's widgets at once, as the page does after its first paint: the
// widgets' chunk is loaded before a component test (a .tsx file) runs; other tests import none.
import { expect } from "vitest";

if (expect.getState().testPath?.endsWith(".tsx")) await (await import("./lateWidgets")).loadWidgets();
