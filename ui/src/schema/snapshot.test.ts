import { describe, expect, it } from "vitest";
import { opsSchema } from "./opsSchema";
import { jsonDifferences, storedSchema, storeSchema } from "./testing";

// The embedded schema is the backend's contract: the page must assemble exactly
// the JSON the backend exports, key order included, whatever shape its sources
// take; `opsSchema.stored.json` is that JSON. A change here is a change of contract
// and must be deliberate: compare the new JSON with the backend's export, then store
// it as the new copy (STORE_OPS_SCHEMA=1 npx vitest run src/schema/snapshot.test.ts).

describe("assembled operation schema", () => {
  it("is the same JSON, section by section, as the one the contract fixed", () => {
    const assembled = JSON.parse(JSON.stringify(opsSchema)) as typeof opsSchema;
    if (process.env.STORE_OPS_SCHEMA === "1") storeSchema(assembled);
    expect(jsonDifferences(assembled, storedSchema())).toEqual([]);
  });
});
