// The timeline under the viewport: the active component's features in order,
// the rollback marker, groups, and reordering by dragging.
import { useState, type DragEvent, type KeyboardEvent, type MouseEvent } from "react";
import { ChevronsLeft, ChevronsRight, ChevronLeft, ChevronRight, Group } from "lucide-react";
import { fillSlot } from "../registry/slots";
import { Icon } from "../icons/Icon";
import type { Feature } from "../schema";
import {
  useMainStore,
  mainState,
  shownDocument,
  componentById,
  featuresOf,
  rollbackPosition,
  type TimelineGroup,
} from "../store";
import { IconButton } from "../ui/Button";
import { cx } from "../ui/cx";
import { selectFeatureRow } from "../browser/viewportSelection";
import { editFeature, editGroup, groupFeatures, reorder, rollback, ungroup } from "../session";
import { ContextMenu } from "../ui/Display";
import { MenuItem } from "../ui/Menu";
import {
  canGroup,
  EMPTY_TIMELINE,
  featureRange,
  groupLabel,
  markerKeyTarget,
  markerValueText,
  nextGroupName,
  nudgeIndex,
  reorderIndex,
  reorderToEnd,
  rollbackValue,
  stateText,
  stepButtons,
  timelineItems,
  type TimelineItem,
} from "./timelineItems";

export const FEATURE_TYPE = "application/x-kelda-feature";
export const MARKER_TYPE = "application/x-kelda-marker";

const afterHalf = (event: DragEvent<HTMLElement>) => {
  const box = event.currentTarget.getBoundingClientRect();
  return event.clientX > box.left + box.width / 2;
};

function featureTitle(feature: Feature, state: string, active: boolean, error?: string): string {
  const by = feature.created_by;
  const who =
    by?.kind === "agent" ? "agent " + by.id : by?.kind === "system" ? "system" : "user " + (by?.id ?? "");
  return (
    feature.name +
    " (" +
    feature.inputs.type +
    ") - " +
    stateText(state) +
    (error ? ": " + error : "") +
    "\ncreated by " +
    who +
    (active ? "" : "\nrolled back")
  );
}

const STATUS_BAR: Record<string, string> = {
  ok: "bg-success",
  error: "bg-danger",
  upstream_error: "bg-danger",
  suppressed: "bg-fg-subtle opacity-40",
};

function GroupHeader({ group, count }: { group: TimelineGroup; count: number }) {
  const [renaming, setRenaming] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const toggle = () => void editGroup(group.id, { collapsed: !group.collapsed });
  const finish = (name: string | null) => {
    setRenaming(false);
    if (name !== null && name.trim() !== "" && name.trim() !== group.name)
      void editGroup(group.id, { name: name.trim() });
  };
  return (
    <>
      {renaming ? (
        <input
          aria-label={"New name for group " + group.name}
          autoFocus
          defaultValue={group.name}
          onKeyDown={(event) => {
            if (event.key === "Enter") finish(event.currentTarget.value);
            else if (event.key === "Escape") finish(null);
          }}
          onBlur={(event) => finish(event.currentTarget.value)}
          className="zorvi-body-s mx-0.5 w-24 rounded-mark border border-control bg-surface px-1"
        />
      ) : (
        <button
          type="button"
          aria-label={groupLabel(group, count)}
          aria-expanded={!group.collapsed}
          onClick={toggle}
          onDoubleClick={() => setRenaming(true)}
          onContextMenu={(event) => {
            event.preventDefault();
            setMenu({ x: event.clientX, y: event.clientY });
          }}
          className="zorvi-caption mx-0.5 flex h-9 shrink-0 items-center gap-1 rounded-mark border border-hairline px-1.5 text-fg-muted"
        >
          <Group size={12} aria-hidden />
          <span className="max-w-24 truncate">{group.name}</span>
          <span>{count}</span>
        </button>
      )}
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={"Group " + group.name + " actions"}
          onClose={() => setMenu(null)}
        >
          <MenuItem id="toggle" onAction={toggle}>
            {group.collapsed ? "Expand" : "Collapse"}
          </MenuItem>
          <MenuItem id="rename" onAction={() => setRenaming(true)}>
            Rename
          </MenuItem>
          <MenuItem id="ungroup" onAction={() => void ungroup(group.id)}>
            Ungroup
          </MenuItem>
        </ContextMenu>
      ) : null}
    </>
  );
}

export function Timeline() {
  const doc = useMainStore(shownDocument);
  const component = useMainStore((s) => s.activeComponent);
  const selected = useMainStore((s) => s.selectedFeatureId);
  const statuses = useMainStore((s) => s.featureStatuses);
  const running = useMainStore((s) => s.recompute.current);
  const [range, setRange] = useState<string[]>([]);
  if (!doc) return null;
  const features = featuresOf(doc, component);
  const count = features.length;
  const position = rollbackPosition(doc, component);
  const items = timelineItems(doc, component);
  const steps = stepButtons(position, count);
  const selection =
    range.length > 0 && selected !== null && range.includes(selected) ? range : selected ? [selected] : [];
  const groups = doc.timeline_groups;
  const owner = componentById(doc, component);

  const onDrop = (target: number | "end") => (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer.types.includes(MARKER_TYPE)) {
      void rollback(target === "end" ? null : rollbackValue(target, count));
      return;
    }
    const id = event.dataTransfer.getData(FEATURE_TYPE);
    const from = features.findIndex((f) => f.id === id);
    if (from < 0) return;
    const index = target === "end" ? reorderToEnd(count) : reorderIndex(from, target, afterHalf(event));
    if (index !== from) void reorder(id, index);
  };
  const allowDrop = (event: DragEvent<HTMLElement>) => {
    const types = event.dataTransfer.types;
    if (types.includes(FEATURE_TYPE) || types.includes(MARKER_TYPE)) event.preventDefault();
  };

  const select = (feature: Feature, event: MouseEvent) => {
    if (event.shiftKey && selected !== null) {
      setRange(featureRange(features, selected, feature.id));
      return;
    }
    setRange([]);
    selectFeatureRow(feature.id);
  };

  const onFeatureKey = (feature: Feature, index: number) => (event: KeyboardEvent) => {
    if (event.altKey && event.key === "Enter") editFeature(feature.id);
    else if (event.altKey && (event.key === "ArrowLeft" || event.key === "ArrowRight")) {
      const to = nudgeIndex(index, event.key === "ArrowLeft" ? -1 : 1, count);
      if (to !== undefined) void reorder(feature.id, to);
    } else if (event.key === "ContextMenu" || (event.shiftKey && event.key === "F10")) {
      const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
      mainState().openFeatureMenu(box.left, box.bottom, feature.id);
    } else return;
    event.preventDefault();
  };

  const renderItem = (item: TimelineItem) => {
    if (item.kind === "marker") {
      return (
        <div
          key="marker"
          role="slider"
          tabIndex={0}
          aria-label="Rollback marker"
          aria-valuemin={0}
          aria-valuemax={count}
          aria-valuenow={item.position}
          aria-valuetext={markerValueText(item.position, count)}
          title="Drag to roll the timeline back or forward"
          draggable
          onDragStart={(event) => event.dataTransfer.setData(MARKER_TYPE, "1")}
          onKeyDown={(event) => {
            const value = markerKeyTarget(event.key, item.position, count);
            if (!["ArrowLeft", "ArrowRight", "Home", "End"].includes(event.key)) return;
            event.preventDefault();
            if (value !== undefined) void rollback(value);
          }}
          className="mx-0.5 h-9 w-1.5 shrink-0 cursor-ew-resize rounded-full bg-signal outline-none focus-visible:outline-2 focus-visible:outline-focus"
        />
      );
    }
    if (item.kind === "group")
      return <GroupHeader key={"group:" + item.group.id} group={item.group} count={item.count} />;
    const { feature, index, active } = item;
    const status = statuses[feature.id];
    const state = feature.suppressed ? "suppressed" : (status?.state ?? "pending");
    const failed = state === "error" || state === "upstream_error";
    const agent = feature.created_by?.kind === "agent";
    const message = typeof status?.message === "string" ? status.message : undefined;
    return (
      <button
        key={feature.id}
        type="button"
        aria-pressed={feature.id === selected || selection.includes(feature.id)}
        aria-label={feature.name + ", " + stateText(state) + (agent ? ", by agent" : "")}
        title={featureTitle(feature, state, active, message)}
        data-feature-id={feature.id}
        draggable
        onDragStart={(event) => event.dataTransfer.setData(FEATURE_TYPE, feature.id)}
        onDragOver={allowDrop}
        onDrop={onDrop(index)}
        onClick={(event) => select(feature, event)}
        onDoubleClick={() => editFeature(feature.id)}
        onContextMenu={(event) => {
          event.preventDefault();
          mainState().openFeatureMenu(event.clientX, event.clientY, feature.id);
        }}
        onKeyDown={onFeatureKey(feature, index)}
        className={cx(
          "relative mx-0.5 flex h-9 w-14 shrink-0 flex-col items-center justify-center gap-0.5 rounded-mark outline-none",
          "aria-pressed:bg-selected focus-visible:outline-2 focus-visible:outline-focus",
          !active && "opacity-40",
        )}
      >
        <span className={cx(failed && "text-danger", feature.suppressed && "opacity-45")}>
          <Icon name={feature.inputs.type} size={16} />
        </span>
        <span className="zorvi-caption w-full truncate text-center">{feature.name}</span>
        <span
          aria-hidden
          className={cx(
            "absolute inset-x-1 bottom-0 h-0.5 rounded-full",
            running === feature.id ? "bg-warn" : (STATUS_BAR[state] ?? "bg-hairline"),
          )}
        />
        {agent ? <span className="absolute top-0 right-0 text-[8px] font-semibold text-ai">AI</span> : null}
      </button>
    );
  };

  return (
    <section
      aria-label="Timeline"
      className="flex h-14 shrink-0 items-center gap-1 border-t border-hairline px-2"
    >
      {owner ? (
        <span className="zorvi-caption max-w-32 truncate" title="Timeline of the component edited in place">
          {owner.name}
        </span>
      ) : null}
      <IconButton
        icon={<ChevronsLeft size={16} />}
        label="Roll back to start"
        size="sq-sm"
        isDisabled={!steps.start}
        onPress={() => void rollback(0)}
      />
      <IconButton
        icon={<ChevronLeft size={16} />}
        label="Step back"
        size="sq-sm"
        isDisabled={!steps.back}
        onPress={() => void rollback(position - 1)}
      />
      <IconButton
        icon={<ChevronRight size={16} />}
        label="Step forward"
        size="sq-sm"
        isDisabled={!steps.forward}
        onPress={() => void rollback(rollbackValue(position + 1, count))}
      />
      <IconButton
        icon={<ChevronsRight size={16} />}
        label="Roll forward to end"
        size="sq-sm"
        isDisabled={!steps.end}
        onPress={() => void rollback(null)}
      />
      <IconButton
        icon={<Group size={16} />}
        label="Group features"
        tip="Group the selected features (shift-click selects a range)"
        size="sq-sm"
        isDisabled={!canGroup(selection, groups)}
        onPress={() => void groupFeatures(nextGroupName(groups), selection)}
      />
      <div
        role="group"
        aria-label="Features"
        className="zorvi-scrollbar flex h-full min-w-0 flex-1 items-center overflow-x-auto"
        onDragOver={allowDrop}
        onDrop={onDrop("end")}
      >
        {count === 0 ? (
          <span className="zorvi-body-s flex items-center gap-2 text-fg-subtle">
            <Icon name="sketch" size={16} />
            {EMPTY_TIMELINE}
          </span>
        ) : (
          items.map(renderItem)
        )}
      </div>
    </section>
  );
}

export const installTimeline = () => fillSlot("timeline", Timeline);
