// The Flat Pattern panel: which sheet-metal body, its stationary face, the
// drawing with bend lines, the facts and the bend table, Unfold and Export DXF.
// A thin view over flatPattern.ts; hovering a bend links drawing, table and faces.

import { rpc } from "../backend";
import { memo, useCallback, useEffect, useMemo, useState } from "react";
import { errorText } from "../base/errors";
import { SourceTag } from "../dialog/FieldExtras";
import { sessionCall } from "../session";
import { requestKey, useLatestRequest } from "../session/latestRequest";
import { registryState, useInputRegistry, selectionState, type PickRef } from "../selection";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Badge, NoteBanner, ErrorAlert } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, Labelled } from "../ui/plainFields";
import {
  bendFaces,
  bendRow,
  chosenBody,
  flatFacts,
  flatFrame,
  flatRequest,
  FLAT_TEXTS,
  FLAT_TIMEOUT_MS,
  outlinePath,
  overlapText,
  readFlat,
  segmentsPath,
  sheetMetalGroups,
  type BendRow,
  type FlatAnswer,
  type FlatBend,
  type FlatPanel,
  type SheetBody,
} from "./flatPattern";
import { exportFlatDxf, unfoldFlat } from "./flatActions";
import { flatPatternState, useFlatPatternStore } from "./flatPatternStore";

const HOVER_LAYER = "flat-pattern:bend";

export function FlatPatternPanel() {
  const panel = useFlatPatternStore((s) => s.panel);
  if (!panel) return null;
  return <OpenFlatPanel panel={panel} />;
}

function OpenFlatPanel({ panel }: { panel: FlatPanel }) {
  const qovr = useMainStore((s) => s.qovr);
  const components = useMainStore((s) => s.document?.components);
  const activeComponent = useMainStore((s) => s.activeComponent);
  const groups = useMemo(
    () =>
      sheetMetalGroups(
        (qovr?.bodies ?? []).map((b) => b.meta),
        components ?? [],
      ),
    [qovr, components],
  );
  const chosen = chosenBody(groups, panel, activeComponent);
  const close = () => flatPatternState().close();
  return (
    <FloatingPanel
      title={FLAT_TEXTS.title}
      layoutKey={FLAT_TEXTS.layoutKey}
      onClose={close}
      closeLabel={FLAT_TEXTS.close}
      testId="flat-pattern"
      className="w-[460px]"
    >
      {chosen === null ? (
        <p className="zorvi-body-s text-fg-muted">{FLAT_TEXTS.none}</p>
      ) : (
        <div className="flex flex-col gap-2">
          <div className="flex flex-wrap gap-2">
            {groups.length > 1 ? (
              <Labelled label={FLAT_TEXTS.component}>
                <Choice
                  label={FLAT_TEXTS.component}
                  value={String(groups.indexOf(chosen.group))}
                  options={groups.map((g, i) => [String(i), g.name] as const)}
                  onChange={(i) =>
                    flatPatternState().set({ component: groups[Number(i)].component, body: null, face: null })
                  }
                />
              </Labelled>
            ) : null}
            {chosen.group.bodies.length > 1 ? (
              <Labelled label={FLAT_TEXTS.body}>
                <Choice
                  label={FLAT_TEXTS.body}
                  value={chosen.body.id}
                  options={chosen.group.bodies.map((b) => [b.id, b.name] as const)}
                  onChange={(body) => flatPatternState().set({ body, face: null })}
                />
              </Labelled>
            ) : null}
          </div>
          <FacePick body={chosen.body} face={panel.face} />
          <FlatView body={chosen.body} face={panel.face} />
        </div>
      )}
    </FloatingPanel>
  );
}

/** The stationary face: a pick input that takes faces of the chosen body only. */
function FacePick({ body, face }: { body: SheetBody; face: string | null }) {
  const id = FLAT_TEXTS.faceInput;
  const active = useInputRegistry((s) => s.active === id);
  useEffect(() => {
    const registry = registryState();
    registry.register({
      id,
      kinds: ["plane"],
      refs: [],
      single: true,
      acceptsBody: (meta) => meta.id === body.meshId,
      onPick: (pick) => {
        if (pick?.kind !== "face" || pick.bodyId !== body.meshId) return;
        flatPatternState().set({ face: pick.name });
        if (registryState().active === id) registryState().activate(null);
      },
    });
    return () => registryState().unregister(id);
  }, [id, body.meshId]);
  useEffect(() => {
    registryState().update(id, {
      refs: face ? [{ bodyId: body.meshId, kind: "face", name: face }] : [],
    });
  }, [id, face, body.meshId]);
  const label = face ? face.slice(face.indexOf("/") + 1) : null;
  return (
    <div className="flex flex-col gap-1">
      <span className="zorvi-caption text-fg-subtle">{FLAT_TEXTS.face}</span>
      <div className="flex items-center gap-2">
        <Button
          size="sm"
          intent={active ? "primary" : "outline"}
          aria-label={FLAT_TEXTS.face}
          aria-pressed={active}
          onPress={() => registryState().activate(active ? null : id)}
        >
          {label ?? "—"}
        </Button>
        {face ? (
          <Button size="sm" intent="ghost" onPress={() => flatPatternState().set({ face: null })}>
            Clear
          </Button>
        ) : (
          <span className="zorvi-caption text-fg-subtle">{FLAT_TEXTS.defaultFace}</span>
        )}
      </div>
    </div>
  );
}

function FlatView({ body, face }: { body: SheetBody; face: string | null }) {
  const docId = useMainStore((s) => s.docId);
  const meshRevision = useMainStore((s) => s.meshRevision);
  const params = docId ? flatRequest(docId, body.id, face) : null;
  // Asked again for every mesh revision: the body may have changed under the same id.
  const key = params ? requestKey(rpc.sheet_metal.flat_pattern, [params, meshRevision]) : null;
  const outcome = useLatestRequest<FlatAnswer>(
    key,
    async () => readFlat(await sessionCall(rpc.sheet_metal.flat_pattern, params!, FLAT_TIMEOUT_MS)),
    0,
  );
  const [hovered, setHovered] = useState<number | null>(null);
  const flat = outcome.status === "done" ? outcome.answer : null;

  // A hovered bend shows its faces on the body.
  useEffect(() => {
    const bend = hovered !== null ? flat?.bends[hovered] : undefined;
    const refs = bend ? bendRefs(body, bend.face) : [];
    registryState().setExtra(HOVER_LAYER, refs.length > 0 ? [{ refs, style: "emphasis" }] : null);
  }, [hovered, flat, body]);
  useEffect(() => () => registryState().setExtra(HOVER_LAYER, null), []);

  if (outcome.status === "pending")
    return <p className="zorvi-body-s text-fg-muted">{FLAT_TEXTS.unfolding}</p>;
  if (outcome.status === "failed") return <ErrorAlert>{errorText(outcome.error)}</ErrorAlert>;
  if (!flat) return null;
  const overlap = overlapText(flat);
  const isFlat = body.meta.sheet_metal?.flat === true;
  return (
    <div className="flex flex-col gap-2">
      <FlatDrawing flat={flat} hovered={hovered} onHover={setHovered} />
      <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5">
        {flatFacts(flat).map((fact) => (
          <div key={fact.label} className="contents">
            <dt className="text-fg-subtle">{fact.label}</dt>
            <dd className="tabular-nums text-fg">
              {fact.value} {fact.tag ? <SourceTag tag={fact.tag.tag} source={fact.tag.source} rules /> : null}
            </dd>
          </div>
        ))}
      </dl>
      {overlap ? <NoteBanner intent="warning">{overlap}</NoteBanner> : null}
      {flat.bends.length > 0 ? (
        <BendTable flat={flat} body={body} hovered={hovered} onHover={setHovered} />
      ) : null}
      <div className="flex justify-end gap-2">
        <Button size="sm" intent="outline" isDisabled={isFlat} onPress={() => unfoldFlat(body, face, flat)}>
          {FLAT_TEXTS.unfold}
        </Button>
        <ExportButton body={body} face={face} />
      </div>
    </div>
  );
}

function ExportButton({ body, face }: { body: SheetBody; face: string | null }) {
  const [busy, setBusy] = useState(false);
  return (
    <Button
      size="sm"
      intent="primary"
      isDisabled={busy}
      onPress={() => {
        setBusy(true);
        void exportFlatDxf(body, face).finally(() => setBusy(false));
      }}
    >
      {FLAT_TEXTS.exportDxf}
    </Button>
  );
}

function bendRefs(body: SheetBody, face: string): PickRef[] {
  return bendFaces(face, body.meta.faces).map((name) => ({ bodyId: body.meshId, kind: "face", name }));
}

interface HoverProps {
  flat: FlatAnswer;
  hovered: number | null;
  onHover(index: number | null): void;
}

/** The outline is one path that only changes with the flat; a hover redraws the bends alone. */
const Outline = memo(function Outline({ flat }: { flat: FlatAnswer }) {
  return <path className="flat-outline" d={outlinePath(flat.outline)} fill="none" stroke="currentColor" />;
});

interface BendShape {
  extent: string;
  line: string;
  direction: "up" | "down";
}

// A hover changes two bends: each bend's group and row redraw only when their own state does.
const BendGroup = memo(function BendGroup({
  index,
  bend,
  hovered,
  stroke,
  onHover,
}: {
  index: number;
  bend: BendShape;
  hovered: boolean;
  stroke: number;
  onHover(index: number | null): void;
}) {
  return (
    <g
      className={"flat-bend" + (hovered ? " hovered" : "")}
      onPointerEnter={() => onHover(index)}
      strokeWidth={hovered ? stroke * 3 : stroke}
    >
      <path className="flat-bend-extent" d={bend.extent} fill="none" stroke="currentColor" opacity={0.4} />
      <path
        className={"flat-bend-line" + bend.direction}
        d={bend.line}
        fill="none"
        stroke={bend.direction === "up" ? "var(--color-success)" : "var(--color-danger)"}
        strokeDasharray={stroke * 6}
      />
    </g>
  );
});

function FlatDrawing({ flat, hovered, onHover }: HoverProps) {
  const frame = useMemo(() => flatFrame(flat), [flat]);
  const bends = useMemo(
    () =>
      flat.bends.map((b): BendShape => ({
        extent: segmentsPath(b.extent),
        line: b.line ? segmentsPath([b.line]) : "",
        direction: b.direction,
      })),
    [flat],
  );
  return (
    <svg
      data-testid="flat-drawing"
      role="img"
      aria-label={FLAT_TEXTS.drawing(flat.width, flat.height)}
      viewBox={frame.viewBox}
      className="h-64 w-full rounded-control bg-raised text-fg"
      strokeWidth={frame.stroke}
      onPointerLeave={() => onHover(null)}
    >
      <Outline flat={flat} />
      {bends.map((b, i) => (
        <BendGroup
          key={i}
          index={i}
          bend={b}
          hovered={hovered === i}
          stroke={frame.stroke}
          onHover={onHover}
        />
      ))}
    </svg>
  );
}

const BendTableRow = memo(function BendTableRow({
  index,
  row,
  bend,
  hovered,
  onHover,
  onChoose,
}: {
  index: number;
  row: BendRow;
  bend: FlatBend;
  hovered: boolean;
  onHover(index: number | null): void;
  onChoose(index: number): void;
}) {
  return (
    <tr
      aria-label={row.summary}
      aria-selected={hovered}
      className={hovered ? "hovered bg-hover" : "cursor-pointer"}
      onPointerEnter={() => onHover(index)}
      onClick={() => onChoose(index)}
    >
      <td>
        <Badge intent={row.direction === "up" ? "success" : "danger"}>{row.direction}</Badge>
      </td>
      <td className="tabular-nums">{row.angle}</td>
      <td className="tabular-nums">{row.radius}</td>
      <td className="tabular-nums">
        {row.k} <SourceTag tag={bend.k_tag} source={bend.k_source} rules />
      </td>
      <td className="tabular-nums">{row.allowance}</td>
    </tr>
  );
});

function BendTable({ flat, body, hovered, onHover }: HoverProps & { body: SheetBody }) {
  const rows = useMemo(() => flat.bends.map(bendRow), [flat]);
  const choose = useCallback(
    (index: number) => {
      const refs = bendRefs(body, flat.bends[index].face);
      if (refs.length > 0) selectionState().setSelection(refs);
    },
    [body, flat],
  );
  return (
    <table className="zorvi-caption w-full" aria-label={FLAT_TEXTS.bends}>
      <caption className="text-left font-medium text-fg">{FLAT_TEXTS.bends}</caption>
      <thead>
        <tr>
          {FLAT_TEXTS.columns.map((c) => (
            <th key={c} className="text-left font-medium text-fg-subtle">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody onPointerLeave={() => onHover(null)}>
        {rows.map((row, i) => (
          <BendTableRow
            key={i}
            index={i}
            row={row}
            bend={flat.bends[i]}
            hovered={hovered === i}
            onHover={onHover}
            onChoose={choose}
          />
        ))}
      </tbody>
    </table>
  );
}

/** Opens the panel from the ribbon toggle (closing it when open) or for a body of the body menu. */
export function toggleFlatPattern(): void {
  const store = flatPatternState();
  if (store.panel) store.close();
  else store.open(null, mainState().activeComponent);
}
