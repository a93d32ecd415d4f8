// Over the viewport: the round button that offers a comment on the selection,
// and the composer itself beside the selection, with the comment's
// destinations or the values that drive what is selected.
import { useEffect, useLayoutEffect, useMemo, useRef, type RefObject } from "react";
import { MessageSquarePlus } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useSelectionStore, type PickRef } from "../selection";
import { useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { OptionChoice } from "../ui/Choice";
import { Badge, Spinner } from "../ui/Feedback";
import { Choice, FIELD } from "../ui/plainFields";
import { pasteLook, textBoxClass } from "../ui/textFields";
import { type PickRole, type ProjectionRole, useCurrentViewport } from "../viewport";
import { useAssistantStore } from "./assistantStore";
import {
  applyValues,
  closeComposer,
  composerChoices,
  composerItems,
  destinationState,
  editValue,
  effectiveDestination,
  openComposer,
  resetValue,
  resetValues,
  sendBlock,
  sendComment,
  setComposer,
  useComposerStore,
} from "./composer";
import {
  buttonPlace,
  changedRows,
  COMPOSER_TEXTS,
  composerPlace,
  DESTINATIONS,
  destinationBlock,
  isChanged,
  pickChoice,
  selectionHeader,
  valueRows,
  type FeatureLookup,
  type ValueRow,
} from "./composerRules";
import { sessions } from "./sessions";

export const BUTTON_SIZE = 28;
const WIDTH = 360;
const WIDE_WIDTH = 540;

const isSubmit = (e: { key: string; ctrlKey: boolean; metaKey: boolean }) =>
  e.key === "Enter" && (e.ctrlKey || e.metaKey);

/** The viewport's point of a reference, in the overlay's own coordinates. */
function localPoint(
  viewport: PickRole | null,
  ref: PickRef | null,
  box: DOMRect,
): { x: number; y: number } | null {
  const p = ref && viewport ? viewport.screenPoint(ref) : null;
  return p ? { x: p.x - box.left, y: p.y - box.top } : null;
}

type Place = (box: DOMRect, el: HTMLElement) => { left: number; top: number } | null;

/** Moves an element to where `place` puts it in its overlay's box; answers what it wrote. */
function placeElement(el: HTMLElement | null, place: Place, last: string): string {
  const overlay = el?.parentElement;
  if (!el || !overlay) return last;
  const at = place(overlay.getBoundingClientRect(), el);
  const text = at ? Math.round(at.left) + "," + Math.round(at.top) : "";
  if (text === last) return last;
  el.style.visibility = at ? "visible" : "hidden";
  if (at) {
    el.style.left = Math.round(at.left) + "px";
    el.style.top = Math.round(at.top) + "px";
  }
  return text;
}

/** Keeps an element placed on every rendered frame, writing only what changed. */
function useFramePlacement(
  viewport: ProjectionRole | null,
  element: RefObject<HTMLElement | null>,
  place: Place,
) {
  useLayoutEffect(() => {
    let last = "";
    const follow = () => {
      last = placeElement(element.current, place, last);
    };
    follow();
    return viewport?.onRender(follow);
  });
}

function useFeatureLookup(): FeatureLookup {
  const features = useMainStore((s) => s.document?.features);
  return useMemo(() => {
    const list = features ?? [];
    return {
      name: (id) => list.find((f) => f.id === id)?.name ?? null,
      position: (id) => {
        const i = list.findIndex((f) => f.id === id);
        return i < 0 ? null : i + 1;
      },
    };
  }, [features]);
}

function CommentButton() {
  const viewport = useCurrentViewport();
  const last = useSelectionStore((s) => s.selection[s.selection.length - 1] ?? null);
  const element = useRef<HTMLDivElement>(null);
  useFramePlacement(viewport, element, (box) => {
    const point = localPoint(viewport, last, box);
    return point ? buttonPlace(point, box, BUTTON_SIZE) : null;
  });
  return (
    <div ref={element} className="pointer-events-auto absolute" style={{ visibility: "hidden" }}>
      <IconButton
        round
        size="sq-sm"
        intent="primary"
        icon={<MessageSquarePlus size={14} aria-hidden />}
        label={COMPOSER_TEXTS.button}
        tip={COMPOSER_TEXTS.buttonTip}
        onPress={() => openComposer()}
      />
    </div>
  );
}

function ValueTable() {
  const [bundle, edits] = useComposerStore(useShallow((s) => [s.bundle, s.edits]));
  const rows = useMemo(() => valueRows(bundle), [bundle]);
  if (bundle === null)
    return (
      <div className="flex items-center gap-2 py-2">
        <Spinner size={14} label={COMPOSER_TEXTS.loadingValues} />
        <span className="zorvi-caption text-fg-subtle">{COMPOSER_TEXTS.loadingValues}</span>
      </div>
    );
  if (rows.length === 0) return <p className="zorvi-body-s py-2 text-fg-subtle">{COMPOSER_TEXTS.noValues}</p>;
  const groups = new Map<string, ValueRow[]>();
  for (const row of rows) groups.set(row.group, [...(groups.get(row.group) ?? []), row]);
  const changed = changedRows(rows, edits).length;
  return (
    <div className="flex flex-col gap-1">
      <table aria-label="Values" className="zorvi-body-s w-full">
        <thead>
          <tr className="text-left text-fg-subtle">
            <th className="font-normal">Value</th>
            <th className="font-normal">Expression</th>
          </tr>
        </thead>
        {[...groups].map(([group, list]) => (
          <tbody key={group}>
            <tr>
              <th colSpan={2} className="zorvi-caption pt-1 text-left font-medium text-fg-muted">
                {group}
              </th>
            </tr>
            {list.map((row) => {
              const dirty = isChanged(row, edits);
              return (
                <tr key={row.id}>
                  <td className="pr-2">{row.label}</td>
                  <td className="flex items-center gap-1">
                    <input
                      className={FIELD + " min-w-0 flex-1"}
                      aria-label={row.label}
                      value={edits[row.id] ?? row.expression}
                      onChange={(e) => editValue(row.id, e.target.value)}
                    />
                    {dirty ? (
                      <Button size="xs" intent="ghost" onPress={() => resetValue(row.id)}>
                        reset
                      </Button>
                    ) : row.display && row.display !== row.expression ? (
                      <span className="zorvi-caption text-fg-subtle">{row.display}</span>
                    ) : null}
                  </td>
                </tr>
              );
            })}
          </tbody>
        ))}
      </table>
      <div className="zorvi-caption flex items-center gap-2 text-fg-subtle">
        <span className="flex-1">
          {(changed > 0 ? changed + " changed" : "No changes") +
            " · applied directly as ops, undo with Ctrl+Z"}
        </span>
        <Button size="xs" intent="ghost" isDisabled={changed === 0} onPress={resetValues}>
          Reset all
        </Button>
      </div>
    </div>
  );
}

function Destinations() {
  const [targetSession, targetAgent] = useComposerStore(
    useShallow((s) => [s.targetSession, s.targetAgent, s.agents, s.dest]),
  );
  useAssistantStore((s) => s.sessions);
  useAssistantStore((s) => s.supported);
  const dest = effectiveDestination();
  const state = destinationState();
  const { sessions: sessionList, agents } = composerChoices();
  return (
    <fieldset className="flex flex-col gap-1">
      <legend className="zorvi-label">Where does it go?</legend>
      {DESTINATIONS.map((d) => {
        const block = destinationBlock(d.id, state);
        return (
          <label
            key={d.id}
            title={block ?? undefined}
            className={"flex items-start gap-2" + (block ? " opacity-50" : "")}
          >
            <input
              type="radio"
              name="comment-destination"
              className="mt-1"
              checked={dest === d.id}
              disabled={block !== null}
              onChange={() => setComposer({ dest: d.id })}
            />
            <span className="flex flex-col">
              <span className="zorvi-body-s text-fg">{d.label}</span>
              <span className="zorvi-caption text-fg-subtle">{d.description}</span>
            </span>
          </label>
        );
      })}
      {dest === "add" ? (
        <Choice
          label="Session"
          value={pickChoice(sessionList, targetSession) ?? ""}
          options={sessionList.map((c) => [c.id, c.label] as const)}
          onChange={(targetSession) => setComposer({ targetSession })}
        />
      ) : null}
      {dest === "external" ? (
        <Choice
          label="External agent"
          value={pickChoice(agents, targetAgent) ?? ""}
          options={agents.map((c) => [c.id, c.label] as const)}
          onChange={(targetAgent) => setComposer({ targetAgent })}
        />
      ) : null}
    </fieldset>
  );
}

function Composer() {
  const s = useComposerStore();
  useSelectionStore((st) => st.selection);
  useMainStore((st) => st.selectedFeatureId);
  useAssistantStore((st) => st.sessions);
  useAssistantStore((st) => st.supported);
  const viewport = useCurrentViewport();
  const features = useFeatureLookup();
  const items = composerItems();
  const header = selectionHeader(items, features);
  const element = useRef<HTMLElement>(null);
  const text = useRef<HTMLTextAreaElement>(null);
  const width = s.wide ? WIDE_WIDTH : WIDTH;
  const lastRef = s.items
    ? (sessions.anchorRefs(s.items).at(-1) ?? null)
    : (useSelectionStore.getState().selection.at(-1) ?? null);
  useFramePlacement(viewport, element, (box, el) =>
    composerPlace(localPoint(viewport, lastRef, box), box, { width, height: el.offsetHeight }),
  );
  useEffect(() => {
    if (s.mode === "comment") text.current?.focus();
  }, [s.mode]);
  const rows = valueRows(s.bundle);
  const changed = changedRows(rows, s.edits).length;
  const values = s.mode === "values";
  const block = sendBlock();
  const canSubmit = !s.busy && (values ? changed > 0 && s.bundle !== null : block === null);
  const submit = () => {
    if (!canSubmit) return;
    void (values ? applyValues() : sendComment());
  };
  return (
    <section
      ref={element}
      aria-label={COMPOSER_TEXTS.label}
      className="pointer-events-auto absolute z-30 flex max-h-[calc(100%-16px)] flex-col gap-2 overflow-auto rounded-control border border-hairline bg-elevated p-3 text-fg shadow-float"
      style={{ width, visibility: "hidden" }}
      onKeyDown={(e) => {
        if (isSubmit(e)) {
          e.preventDefault();
          submit();
        }
      }}
    >
      <header className="flex items-start gap-2">
        <span aria-label="Kind">
          <Badge intent="info">{"<" + header.tag + ">"}</Badge>
        </span>
        <div className="flex min-w-0 flex-1 flex-col">
          <span aria-label="Selection" className="zorvi-label truncate">
            {header.name}
          </span>
          {header.persistent ? (
            <span aria-label="Persistent name" className="zorvi-caption truncate text-fg-subtle">
              {header.persistent}
            </span>
          ) : null}
          {header.feature ? (
            <span aria-label="Timeline feature" className="zorvi-caption truncate text-fg-subtle">
              {header.feature}
            </span>
          ) : null}
        </div>
        <Button size="xs" intent="ghost" onPress={() => setComposer({ wide: !s.wide })}>
          {s.wide ? "Narrow" : "Widen"}
        </Button>
        <IconButton size="sq-xs" icon="×" label="Close" tip="Close (Esc)" onPress={closeComposer} />
      </header>
      <OptionChoice
        label="Mode"
        value={s.mode}
        options={[
          ["comment", "Comment"],
          ["values", "Edit values"],
        ]}
        onChange={(mode) => setComposer({ mode })}
      />
      {values ? (
        <ValueTable />
      ) : (
        <>
          <textarea
            ref={text}
            aria-label="Comment"
            className={textBoxClass(FIELD + " h-auto py-1", s.text)}
            rows={s.wide ? 6 : 4}
            placeholder="What should change here?"
            value={s.text}
            onChange={(e) => setComposer({ text: e.target.value })}
            onPaste={pasteLook}
          />
          <label className="zorvi-body-s flex items-center gap-2">
            <input
              type="checkbox"
              checked={s.screenshot}
              onChange={(e) => setComposer({ screenshot: e.target.checked })}
            />
            Attach a screenshot of the viewport (selection highlighted)
          </label>
          <Destinations />
        </>
      )}
      <footer className="flex items-center gap-2">
        <span className="zorvi-caption flex-1 text-fg-subtle">
          {"⌘/Ctrl + Enter to " + (values ? "apply" : "send") + " · Esc to close"}
        </span>
        <Button size="xs" intent="ghost" onPress={closeComposer}>
          Cancel
        </Button>
        <Button size="xs" intent="primary" isDisabled={!canSubmit} onPress={submit}>
          {values ? "Apply" : s.busy ? "Sending…" : "Send"}
        </Button>
      </footer>
    </section>
  );
}

/** The comment button while the composer is closed, no branch is viewed and something is picked; else the composer. */
export function CommentOverlay() {
  const open = useComposerStore((s) => s.open);
  const picked = useSelectionStore((s) => s.selection.length > 0);
  const branchShown = useAssistantStore((s) => s.branchView !== null);
  if (!open && (!picked || branchShown)) return null;
  return (
    <div className="pointer-events-none absolute inset-0 z-20 overflow-hidden">
      {open ? <Composer /> : <CommentButton />}
    </div>
  );
}
