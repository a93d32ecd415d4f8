import { describe, expect, it } from "vitest";
import { opsSchema } from "./opsSchema";
import {
  featureInputsSchema,
  featureTypeEntry,
  isPlainTitle,
  opEntry,
  opPayloadSchema,
  resolveRef,
} from "./resolve";

describe("resolveRef", () => {
  it("follows a chain and lets the referring node win", () => {
    const defs = {
      A: { $ref: "#/$defs/B", title: "A title", default: 1 },
      B: { type: "number", title: "B", minimum: 0 },
    };
    expect(resolveRef({ $ref: "#/$defs/A", default: 2 }, defs)).toEqual({
      type: "number",
      title: "A title",
      minimum: 0,
      default: 2,
    });
  });

  it("leaves a node without a reference as it is", () => {
    const node = { type: "string" };
    expect(resolveRef(node, {})).toBe(node);
  });

  it("names an unknown reference", () => {
    expect(() => resolveRef({ $ref: "#/$defs/Nope" }, opsSchema.$defs)).toThrow(
      "unknown schema ref #/$defs/Nope",
    );
    expect(() => resolveRef({ $ref: "#/$defs/toString" }, {})).toThrow("unknown schema ref #/$defs/toString");
  });

  it("stops on a self-referencing chain", () => {
    const defs = {
      Loop: { $ref: "#/$defs/Loop", title: "Loop" },
      Ping: { $ref: "#/$defs/Pong", type: "object" },
      Pong: { $ref: "#/$defs/Ping", title: "Pong" },
    };
    expect(resolveRef({ $ref: "#/$defs/Loop" }, defs).title).toBe("Loop");
    const resolved = resolveRef({ $ref: "#/$defs/Ping" }, defs);
    expect(resolved.type).toBe("object");
    expect(resolved.title).toBe("Pong");
  });
});

describe("catalogue lookups", () => {
  it("finds feature types and ops only when the catalogue holds them", () => {
    expect(featureTypeEntry(opsSchema, "extrude")?.title).toBe("Extrude");
    expect(featureTypeEntry(opsSchema, "constructor")).toBeUndefined();
    expect(featureInputsSchema(opsSchema, "nope")).toBeUndefined();
    expect(opEntry(opsSchema, "merge.resolve")?.server_only).toBe(true);
    expect(opPayloadSchema(opsSchema, "am.job_create")?.title).toBe("AmJobCreate");
    expect(opPayloadSchema(opsSchema, "am.nope")).toBeUndefined();
  });

  it("tells plain one-word titles from display titles", () => {
    expect(isPlainTitle("Distance")).toBe(true);
    expect(isPlainTitle("Min_value")).toBe(true);
    expect(isPlainTitle("Bend radius")).toBe(false);
    expect(isPlainTitle("distance")).toBe(false);
  });
});
