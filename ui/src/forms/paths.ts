import { isRecord } from "../base/json";
// Paths into form values: lists of property names and item indices from the
// form's root. Error paths come from the backend and hide-when paths from the
// schema, so every walk here reads own properties only, refuses the names that
// reach an object's prototype, and never changes the value it was given.

export type PathElement = string | number;
export type Path = PathElement[];

/** Property names that would reach or replace an object's prototype. */
const FORBIDDEN = new Set(["__proto__", "constructor", "prototype"]);

export function pathKey(path: readonly PathElement[]): string {
  return path.join(".");
}

export function isForbiddenSegment(segment: PathElement): boolean {
  return typeof segment === "string" && FORBIDDEN.has(segment);
}

/** A list index named by a path element: a whole number, or its decimal text. */
function indexOf(segment: PathElement): number | undefined {
  const n = typeof segment === "number" ? segment : /^(0|[1-9]\d*)$/.test(segment) ? Number(segment) : NaN;
  return Number.isSafeInteger(n) && n >= 0 ? n : undefined;
}

/** One step down: an own property of a record or an item of a list; undefined otherwise. */
export function childAt(value: unknown, segment: PathElement): unknown {
  if (isForbiddenSegment(segment)) return undefined;
  if (Array.isArray(value)) {
    const i = indexOf(segment);
    return i !== undefined && i < value.length ? value[i] : undefined;
  }
  if (isRecord(value)) {
    const key = String(segment);
    return Object.hasOwn(value, key) ? value[key] : undefined;
  }
  return undefined;
}

export function getAtPath(value: unknown, path: readonly PathElement[]): unknown {
  let current = value;
  for (const segment of path) {
    current = childAt(current, segment);
    if (current === undefined) return undefined;
  }
  return current;
}

/** The value a dotted sibling path ("shape.kind") reaches from a record. */
export function getDotted(record: unknown, dotted: string): unknown {
  return getAtPath(record, dotted.split("."));
}

/**
 * A copy of `value` with the value at `path` replaced; lists and records are
 * created on the way, and undefined removes a record key. A path through a
 * forbidden name, a list index past the end of the list, or a name on a list
 * changes nothing: the value comes back as it was.
 */
export function setAtPath(value: unknown, path: readonly PathElement[], newValue: unknown): unknown {
  if (path.some(isForbiddenSegment)) return value;
  const result = setIn(value, path, 0, newValue);
  return result === REFUSED ? value : result;
}

const REFUSED: unique symbol = Symbol("refused");

function setIn(value: unknown, path: readonly PathElement[], at: number, newValue: unknown): unknown {
  if (at === path.length) return newValue;
  const segment = path[at];
  const container = value === undefined || value === null ? (typeof segment === "number" ? [] : {}) : value;
  if (Array.isArray(container)) {
    const i = indexOf(segment);
    if (i === undefined || i > container.length) return REFUSED;
    const child = setIn(container[i], path, at + 1, newValue);
    if (child === REFUSED) return REFUSED;
    const copy = [...container];
    copy[i] = child;
    return copy;
  }
  if (!isRecord(container)) return REFUSED;
  const key = String(segment);
  const child = setIn(Object.hasOwn(container, key) ? container[key] : undefined, path, at + 1, newValue);
  if (child === REFUSED) return REFUSED;
  const copy: Record<string, unknown> = { ...container };
  if (child === undefined) delete copy[key];
  else copy[key] = child;
  return copy;
}
