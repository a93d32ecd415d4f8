// Class composition for the widget kit: Tailwind classes merged so that a
// caller's class wins over the kit's, with the "zorvi-" text sizes and
// colours known as conflicting groups.
import { extendTailwindMerge } from "tailwind-merge";

const twMergeConfig = {
  extend: {
    classGroups: {
      "zorvi-text": [
        "zorvi-caption",
        "zorvi-body-s",
        "zorvi-body",
        "zorvi-label",
        "zorvi-title",
        "zorvi-nav",
        "zorvi-eyebrow",
        "zorvi-display-s",
        "zorvi-display-m",
        "zorvi-display-l",
        "zorvi-display-xl",
      ],
      "zorvi-colour": [
        "zorvi-fg",
        "zorvi-fg-muted",
        "zorvi-fg-subtle",
        "zorvi-danger",
        "zorvi-success",
        "zorvi-warn",
      ],
    },
  },
};

const merge = extendTailwindMerge<"zorvi-text" | "zorvi-colour">(twMergeConfig);

type ClassValue = string | false | null | undefined;

export function cx(...classes: ClassValue[]): string {
  return merge(classes.filter(Boolean).join(" "));
}

type Classes = string | readonly string[];
type VariantMap = Record<string, Record<string, Classes>>;
type VariantValue<K> = K extends "true" | "false" ? boolean | K : K;
/** A variant's properties: each variant takes one of its keys ("true"/"false" also as booleans). */
export type VariantProps<V extends VariantMap> = { [N in keyof V]?: VariantValue<keyof V[N] & string> } & {
  className?: string;
  class?: string;
};

export interface Variants<V extends VariantMap> {
  (props?: VariantProps<V>): string;
  readonly config: { base: Classes; variants: VariantMap; defaultVariants: Record<string, unknown> };
}

const joined = (classes: Classes | undefined): string =>
  classes === undefined ? "" : typeof classes === "string" ? classes : classes.join(" ");

/**
 * A widget's class from its variants: the base, then each variant's classes in the order the
 * variants are declared (false for a true/false variant not given), then the caller's class,
 * merged so that later classes win. One that
 * extends another adds its base after the other's and its classes after the other's for each
 * variant's key; its defaults replace the other's.
 */
export function tv<V extends VariantMap, P extends VariantMap = Record<never, never>>(config: {
  extend?: Variants<P>;
  base?: Classes;
  variants?: V;
  defaultVariants?: Record<string, unknown>;
}): Variants<V & P> {
  const parent = config.extend?.config;
  const variants: VariantMap = { ...parent?.variants };
  for (const [name, values] of Object.entries(config.variants ?? {})) {
    const merged: Record<string, Classes> = { ...variants[name] };
    for (const [key, classes] of Object.entries(values))
      merged[key] = merged[key] === undefined ? classes : joined(merged[key]) + " " + joined(classes);
    variants[name] = merged;
  }
  const own = {
    base: [joined(parent?.base), joined(config.base)].filter(Boolean).join(" "),
    variants,
    defaultVariants: { ...parent?.defaultVariants, ...config.defaultVariants } as Record<string, unknown>,
  };
  const build = ((props: Record<string, unknown> = {}) => {
    const parts = [own.base];
    for (const [name, values] of Object.entries(variants)) {
      // A variant of true and false is false unless told otherwise.
      const value = props[name] ?? own.defaultVariants[name] ?? ("false" in values ? "false" : undefined);
      if (value === undefined || value === null) continue;
      parts.push(joined(values[String(value)]));
    }
    parts.push(props.class as string, props.className as string);
    return cx(...parts);
  }) as Variants<V & P>;
  Object.defineProperty(build, "config", { value: own });
  return build;
}
