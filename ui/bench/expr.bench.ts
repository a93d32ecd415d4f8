// Full resolve of a large document's expression scopes: 10,000 parameters across
// the root and 50 nested components, in dependency chains listed both with and
// against their order of use. Run with: npx vitest bench --run bench/expr.bench.ts
import { bench, describe } from "vitest";
import { documentScope, evaluateExpression, type ExprDocument, type ParameterRecord } from "../src/expr";

const COMPONENTS = 50;
const ROOT_PARAMETERS = 200;
const PER_COMPONENT = (10_000 - ROOT_PARAMETERS) / COMPONENTS;

function buildDocument(salt: number): ExprDocument {
  // Trailing blanks make every text new to the parse cache without changing its meaning.
  const pad = " ".repeat(salt);
  const parameters: ParameterRecord[] = [];
  for (let i = 0; i < ROOT_PARAMETERS; i++) {
    parameters.push({
      name: `r${i}`,
      expression: (i === 0 ? "10 mm" : `r${i - 1} + 0.5 mm`) + pad,
      unit: "mm",
      value: null,
    });
  }
  const components = Array.from({ length: COMPONENTS }, (_, k) => ({ id: `c${k}`, name: `Part${k}` }));
  // A tree three wide: c0..c2 under the root, c3..c11 under them, and so on.
  const occurrences = components.map((c, k) => ({
    id: `o${k}`,
    component_id: c.id,
    parent_component: k < 3 ? null : `c${Math.floor(k / 3) - 1}`,
  }));
  for (let k = 0; k < COMPONENTS; k++) {
    const holder = k < 3 ? null : Math.floor(k / 3) - 1;
    for (let i = 0; i < PER_COMPONENT; i++) {
      const name = `p${k}_${i}`;
      // Even components list each chain against its order of use, so resolving the first
      // parameter walks the whole chain; odd ones list it in order.
      const next = k % 2 === 0 ? i + 1 : i - 1;
      const last = k % 2 === 0 ? i === PER_COMPONENT - 1 : i === 0;
      const inherited = holder === null ? `r${(i * 7) % ROOT_PARAMETERS}` : `p${holder}_${i}`;
      let expression: string;
      if (last) expression = `${inherited} * 2`;
      else if (i % 10 === 3) expression = `min(p${k}_${next}, ${inherited}) + sin(30) * 1 mm`;
      else if (i % 10 === 7) expression = `sqrt(p${k}_${next} * p${k}_${next}) + 2`;
      else expression = `p${k}_${next} + 0.25 mm`;
      parameters.push({ name, expression: expression + pad, unit: "mm", component: `c${k}`, value: null });
    }
  }
  return { units: { length: "mm", angle: "deg" }, components, occurrences, parameters };
}

// Resolves every scope once: dotted names reach each component's own scope, and
// each scope's ancestors are built once within the same call.
function fullResolve(document: ExprDocument): number {
  const root = documentScope(document);
  let sum = evaluateExpression(`r${ROOT_PARAMETERS - 1}`, root).v;
  for (let k = 0; k < COMPONENTS; k++) sum += evaluateExpression(`Part${k}.p${k}_0`, root).v;
  return sum;
}

const warm = buildDocument(0);
const pool = Array.from({ length: 24 }, (_, salt) => buildDocument(salt + 1));
let next = 0;

describe("expression scopes, 10,000 parameters in 51 scopes", () => {
  bench("full resolve, texts already parsed", () => {
    fullResolve(warm);
  });

  bench("full resolve, every text parsed anew", () => {
    fullResolve(pool[next++ % pool.length]);
  });

  bench("one field in the deepest component (its chain of scopes only)", () => {
    evaluateExpression(`p${COMPONENTS - 1}_0 / 2`, documentScope(warm, `c${COMPONENTS - 1}`));
  });
});
