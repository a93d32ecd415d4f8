// Class composition for the widget kit: Tailwind classes merged so that a
// caller's class wins over the kit's, with the "zorvi-" text sizes and
// colours known as conflicting groups.
import { extendTailwindMerge } from "tailwind-merge";
// The lite entry brings no merger of its own: tailwind-merge is the one merger.
import { createTV } from "tailwind-variants/lite";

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

export const tv = createTV({ twMerge: merge });
