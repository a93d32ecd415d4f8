// One component for every named icon: a general glyph, a CAD glyph or the
// name's first two letters. Hidden from assistive technology unless titled.
import { CAD_GLYPHS } from "./cad";
import { GENERAL_GLYPHS } from "./general";
import { fallbackLetters } from "./names";

export interface IconProps {
  name: string;
  size?: number;
  title?: string;
  className?: string;
}

export function Icon({ name, size = 18, title, className }: IconProps) {
  const a11y = title ? { role: "img", "aria-label": title } : { "aria-hidden": true as const };
  const General = Object.hasOwn(GENERAL_GLYPHS, name) ? GENERAL_GLYPHS[name] : undefined;
  if (General) return <General size={size} strokeWidth={1.75} className={className} {...a11y} />;
  const path = Object.hasOwn(CAD_GLYPHS, name) ? CAD_GLYPHS[name] : undefined;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 20 20"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.4}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={className}
      data-icon={name}
      {...a11y}
    >
      {title ? <title>{title}</title> : null}
      {path ? (
        <path d={path} />
      ) : (
        <text
          x="10"
          y="10"
          textAnchor="middle"
          dominantBaseline="central"
          fill="currentColor"
          stroke="none"
          fontSize="8.5"
          fontWeight="600"
          fontFamily="var(--font-sans)"
        >
          {fallbackLetters(name)}
        </text>
      )}
    </svg>
  );
}
