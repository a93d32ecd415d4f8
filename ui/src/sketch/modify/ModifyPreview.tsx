// The modify tool's layer of the overlay: the include tool's source sketch, then what the tool
// would do — curves it emphasises, pieces that would go, geometry that would appear, and marks.

import type { Vec2 } from "../geometry";
import { pathOf } from "../overlayModel";
import type { SketchView } from "../view";
import type { ModifyPreview } from "./cut";
import type { IncludeSource, PlacedText } from "./wiring";

export type ModifyPreviewLayerProps = {
  preview: ModifyPreview | null;
  include: IncludeSource | null;
  text: PlacedText | null;
  view: SketchView;
  toScreen: (p: Vec2) => Vec2;
};

function IncludeSourceLayer({ source, toScreen }: { source: IncludeSource; toScreen: (p: Vec2) => Vec2 }) {
  const picked = (id: string) => (source.picked.has(id) ? " picked" : "");
  return (
    <g className="sk-include-src" data-source={source.id}>
      {source.view.curves.map((c) => (
        <path
          key={c.id}
          className={"sk-include-curve" + picked(c.id)}
          data-source-entity={c.id}
          d={pathOf(c.pts.map(toScreen))}
        />
      ))}
      {[...source.view.points].map(([id, p]) => {
        const [x, y] = toScreen(p);
        return (
          <circle
            key={id}
            className={"sk-include-point" + picked(id)}
            data-source-entity={id}
            cx={x}
            cy={y}
            r={2.5}
          />
        );
      })}
    </g>
  );
}

/** The placed text, set upright along its angle at its size, as the overlay sets text entities. */
function PlacedTextPreview({ text, toScreen }: { text: PlacedText; toScreen: (p: Vec2) => Vec2 }) {
  const { at, size, angle } = text;
  const o = toScreen(at);
  const a = toScreen([at[0] + Math.cos(angle) * size, at[1] + Math.sin(angle) * size]);
  const b = toScreen([at[0] - Math.sin(angle) * size, at[1] + Math.cos(angle) * size]);
  const matrix = [a[0] - o[0], a[1] - o[1], o[0] - b[0], o[1] - b[1]].map((v) => v.toFixed(4));
  return (
    <g>
      <circle className="sk-modify-mark" cx={o[0]} cy={o[1]} r={4} />
      {Math.hypot(a[0] - o[0], a[1] - o[1]) > 0.5 ? (
        <text
          className="sk-text preview"
          fontSize={1 / 0.7}
          transform={`matrix(${matrix.join(" ")} ${o[0].toFixed(1)} ${o[1].toFixed(1)})`}
        >
          {text.text}
        </text>
      ) : null}
    </g>
  );
}

export function ModifyPreviewLayer({ preview, include, text, view, toScreen }: ModifyPreviewLayerProps) {
  if (!preview && !include && !text) return null;
  const p = preview ?? { hover: [], remove: [], add: [], marks: [] };
  return (
    <g className="sk-modify">
      {include ? <IncludeSourceLayer source={include} toScreen={toScreen} /> : null}
      {p.hover.map((id) => {
        const c = view.curveById.get(id);
        return c ? (
          <path key={id} className="sk-modify-hover" data-entity={id} d={pathOf(c.pts.map(toScreen))} />
        ) : null;
      })}
      {p.remove.map((pts, i) => (
        <path key={"r" + i} className="sk-modify-remove" d={pathOf(pts.map(toScreen))} />
      ))}
      {p.add.map((pts, i) => (
        <path key={"a" + i} className="sk-modify-add" d={pathOf(pts.map(toScreen))} />
      ))}
      {p.marks.map((m, i) => {
        const [x, y] = toScreen(m);
        return <circle key={"m" + i} className="sk-modify-mark" cx={x} cy={y} r={4} />;
      })}
      {text ? <PlacedTextPreview text={text} toScreen={toScreen} /> : null}
    </g>
  );
}
