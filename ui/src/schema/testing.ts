// The stored copy of the operation schema the backend exports, for tests that hold the
// assembled schema to it, and a comparison that names where two JSON values part.
import { readFileSync, writeFileSync } from "node:fs";
import { isRecord } from "../base/json";
import type { OpsSchema } from "./opsSchema";

const STORED = new URL("./opsSchema.stored.json", import.meta.url);

export function storedSchema(): OpsSchema {
  return JSON.parse(readFileSync(STORED, "utf8")) as OpsSchema;
}

/** Stores the schema as the new copy: only after comparing it with the backend's export. */
export function storeSchema(schema: OpsSchema): void {
  writeFileSync(STORED, JSON.stringify(schema, null, 2) + "\n");
}

const show = (value: unknown) => {
  const text = JSON.stringify(value) ?? "undefined";
  return text.length > 80 ? text.slice(0, 77) + "…" : text;
};

/**
 * Where `actual` differs from `stored` (values, members and key order), each as a path
 * and what the two sides hold there; the first `limit` differences, none when equal.
 */
export function jsonDifferences(actual: unknown, stored: unknown, path = "$", limit = 10): string[] {
  const found: string[] = [];
  const visit = (a: unknown, s: unknown, at: string): void => {
    if (found.length >= limit) return;
    if (Array.isArray(a) && Array.isArray(s)) {
      for (let i = 0; i < Math.max(a.length, s.length); i++) {
        if (i >= a.length) found.push(`${at}[${i}]: missing; the stored copy has ${show(s[i])}`);
        else if (i >= s.length) found.push(`${at}[${i}]: ${show(a[i])}, not in the stored copy`);
        else visit(a[i], s[i], `${at}[${i}]`);
      }
      return;
    }
    if (isRecord(a) && isRecord(s)) {
      const missing = Object.keys(s).filter((key) => !Object.hasOwn(a, key));
      const extra = Object.keys(a).filter((key) => !Object.hasOwn(s, key));
      for (const key of missing) found.push(`${at}.${key}: missing; the stored copy has ${show(s[key])}`);
      for (const key of extra) found.push(`${at}.${key}: ${show(a[key])}, not in the stored copy`);
      for (const key of Object.keys(s)) if (Object.hasOwn(a, key)) visit(a[key], s[key], `${at}.${key}`);
      const [order, storedOrder] = [Object.keys(a), Object.keys(s)].map((keys) => JSON.stringify(keys));
      if (missing.length === 0 && extra.length === 0 && order !== storedOrder)
        found.push(`${at}: keys in the order ${order}; the stored copy has ${storedOrder}`);
      return;
    }
    if (!Object.is(a, s)) found.push(`${at}: ${show(a)}; the stored copy has ${show(s)}`);
  };
  visit(actual, stored, path);
  return found.slice(0, limit);
}
