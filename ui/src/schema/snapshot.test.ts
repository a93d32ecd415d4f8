import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { opsSchema } from "./opsSchema";

// The embedded schema is the backend's contract: the page must assemble exactly
// the JSON the backend exports, key order included, whatever shape its sources
// take. A change here is a change of contract and must be deliberate: compare the
// new JSON with the backend's export, then write the new digests below.
const DIGESTS = {
  root: "1be12141c0835c7fb8b58cb500880eb017c81bfbee0389783943452257bbde9a",
  properties: "2f34b34394cd84ec0eb70adef8c8da357de64e96569b40bee0e8e30fbf7ee727",
  $defs: "46e0aa0332d748d7b09e47b6cc68900822cd47c613123e25bc54edbd896b7203",
  "x-kelda-feature-types": "9ef95dfb26303adc19bdf57ced630c2ccfaa6e4ee322b0097889abfc7e6a15fb",
  "x-kelda-ops": "c74a975edf7d21fa2f9602009ea54a41befde3cf48d582aec00a64f7515d05c1",
  whole: "33b36b302608b2c02c6b53463601f882be30da6065e4cee14e7b0430db3bd10e",
};

const digest = (value: unknown) => createHash("sha256").update(JSON.stringify(value)).digest("hex");

describe("assembled operation schema", () => {
  it("is the same JSON, section by section, as the one the contract fixed", () => {
    const {
      properties,
      $defs,
      "x-kelda-feature-types": featureTypes,
      "x-kelda-ops": ops,
      ...root
    } = opsSchema;
    expect({
      root: digest(root),
      properties: digest(properties),
      $defs: digest($defs),
      "x-kelda-feature-types": digest(featureTypes),
      "x-kelda-ops": digest(ops),
      whole: digest(opsSchema),
    }).toEqual(DIGESTS);
  });
});
