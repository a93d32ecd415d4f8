/** Catalogue names the browser's columns use, and bounds typed into a filter. */
import { type MaterialProperty } from "./catalogue";
import { toStored } from "./values";

export { DENSITY, HARDNESS, PROPERTIES, YIELD, YOUNGS, propertyAt } from "./catalogue";

/** A typed bound in the shown unit, in stored units; blank or not a number is no bound. */
export function toStoredOrNull(property: MaterialProperty, text: string, unit: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text.trim().replace(",", "."));
  return Number.isFinite(value) ? toStored(property, value, unit) : null;
}
