import { bench, describe } from "vitest";
import { decodeQovr, encodeQovr } from "../src/mesh/qovr";
import { syntheticBodies } from "../src/mesh/demoBodies";
import { ViewportController } from "../src/viewport/controller";
import { fakeHost, manualFrames } from "../src/viewport/testing";

// The viewport's own work for a large document, without drawing: building
// the shared geometry once, and seeing an unchanged document again.
const mesh = decodeQovr(encodeQovr(syntheticBodies()));
const again = decodeQovr(encodeQovr(syntheticBodies()));

describe("setMesh, 16 bodies, 1,040,384 triangles", () => {
  bench(
    "first setMesh",
    () => {
      const c = new ViewportController(fakeHost().host, { createRenderer: () => null, ...manualFrames() });
      c.setMesh(mesh);
      c.dispose();
    },
    { iterations: 5 },
  );

  const c = new ViewportController(fakeHost().host, { createRenderer: () => null, ...manualFrames() });
  c.setMesh(mesh);
  bench("setMesh of an unchanged document", () => {
    c.setMesh(again);
  });
});
