// An occurrence of the browser tree: its expand toggle, name, badges, ground
// button and eye, and below it when open its own origin, occurrences and
// sections. Names are rendered as text only.
import { useState, type ReactNode } from "react";
import { Anchor, ChevronDown, ChevronRight } from "lucide-react";
import { activateLevel, setOccurrenceVisible } from "./componentCommands";
import { Icon } from "../icons/Icon";
import { currentSession } from "../session";
import { mainState, useMainStore } from "../store";
import { ContextMenu } from "../ui/Display";
import { MenuItem } from "../ui/Menu";
import { cx } from "../ui/cx";
import { useBrowserStore } from "./browserStore";
import type { Dependency } from "./dependencies";
import type { LevelNode } from "./treeRows";
import {
  occurrenceBadges,
  occurrenceHidden,
  occurrenceTitle,
  outsideActive,
  type Badge,
} from "./occurrences";
import { revealFeature } from "./reveal";
import { EyeButton, RenameField, rowKeys, useFolder } from "./rows";
import { OccurrenceChip } from "./rowChips";

/** What the rows of one tree share, worked out once per render of the tree. */
export interface OccurrenceFacts {
  failed: ReadonlySet<string>;
  dependencies: Readonly<Record<string, Dependency[]>>;
  linkedConfigurations: Readonly<Record<string, Record<string, string>>>;
  /** Occurrences of the bodies selected in the viewport. */
  selectedPaths: ReadonlySet<string>;
}

const openComponentMenu = (x: number, y: number, component: string | null, path: string | null) =>
  mainState().openTreeMenu(x, y, component, path);

function BadgeView({
  badge,
  name,
  dependencies,
  component,
}: {
  badge: Badge;
  name: string;
  dependencies: Dependency[];
  component: string;
}) {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const className = cx(
    "zorvi-caption rounded-mark px-0.5 text-fg-subtle",
    badge.tone === "danger" && "text-danger",
    badge.tone === "warn" && "text-warn",
  );
  if (badge.kind === "ctx" && dependencies.length > 0) {
    return (
      <>
        <button
          type="button"
          title={badge.title}
          className={cx(className, "hover:text-fg")}
          onClick={(event) => {
            event.stopPropagation();
            if (dependencies.length === 1) revealFeature(dependencies[0].feature_id);
            else setMenu({ x: event.clientX, y: event.clientY });
          }}
        >
          {badge.text}
        </button>
        {menu ? (
          <ContextMenu
            x={menu.x}
            y={menu.y}
            label={"Steps " + name + " depends on"}
            onClose={() => setMenu(null)}
          >
            {dependencies.map((d) => (
              <MenuItem key={d.feature_id} id={d.feature_id} onAction={() => revealFeature(d.feature_id)}>
                {"Go to " + d.name}
              </MenuItem>
            ))}
          </ContextMenu>
        ) : null}
      </>
    );
  }
  if (badge.kind === "ovr") {
    return (
      <button
        type="button"
        title={badge.title}
        className={cx(className, "hover:text-fg")}
        onClick={(event) => {
          event.stopPropagation();
          mainState().openDialog({ kind: "params", component });
        }}
      >
        {badge.text}
      </button>
    );
  }
  return (
    <span title={badge.title} className={className}>
      {badge.text}
    </span>
  );
}

export function OccurrenceRow({
  node,
  facts,
  children,
}: {
  node: LevelNode & { path: string; occurrence: NonNullable<LevelNode["occurrence"]> };
  facts: OccurrenceFacts;
  children: ReactNode;
}) {
  const { path, occurrence, component, name } = node;
  const doc = useMainStore((s) => s.document);
  const activeComponent = useMainStore((s) => s.activeComponent);
  const activePath = useMainStore((s) => s.activePath);
  const renaming = useMainStore((s) => s.renamingPath === path);
  const focused = useBrowserStore((s) => s.focusedPath === path);
  const dof = useBrowserStore((s) => s.dof[path]);
  const [open, toggle] = useFolder(node.key, false);
  if (!doc) return null;
  const hidden = occurrenceHidden(doc, path, occurrence);
  const dependencies = facts.dependencies[occurrence.component_id] ?? [];
  const badges = occurrenceBadges({
    doc,
    occurrence,
    component,
    failed: facts.failed.has(occurrence.component_id),
    dof,
    dependencies,
    linkedConfigurations: facts.linkedConfigurations,
  });
  const active = activeComponent === occurrence.component_id && activePath === path;
  const activate = () => (active ? activateLevel(null) : activateLevel(path));
  const menu = (x: number, y: number) => openComponentMenu(x, y, occurrence.component_id, path);
  const grounded = occurrence.grounded === true;
  return (
    <li data-occurrence-row={path}>
      <div
        className={cx(
          "flex items-center gap-1 rounded-mark px-1 py-0.5",
          (focused || facts.selectedPaths.has(path)) && "bg-selected text-on-selected",
          outsideActive(path, activePath, activeComponent) && "opacity-45",
        )}
      >
        <button
          type="button"
          aria-label={(open ? "Collapse" : "Expand") + " " + name}
          aria-expanded={open}
          onClick={toggle}
          className="text-fg-muted"
        >
          {open ? <ChevronDown size={12} aria-hidden /> : <ChevronRight size={12} aria-hidden />}
        </button>
        <Icon name="component" size={14} />
        {renaming ? (
          <RenameField
            label={"New name for " + name}
            initial={name}
            onDone={(text) => {
              mainState().stopRenamingPath();
              const trimmed = text?.trim() ?? "";
              if (trimmed !== "" && trimmed !== name)
                void currentSession()?.run({
                  op: "component.rename_occurrence",
                  occurrence_id: occurrence.id,
                  name: trimmed,
                });
            }}
          />
        ) : (
          <button
            type="button"
            title={occurrenceTitle(doc, occurrence, component)}
            onClick={() => {
              if (!open) toggle();
              useBrowserStore.getState().focus(path);
            }}
            onDoubleClick={activate}
            onKeyDown={(event) => {
              if (event.altKey && event.key === "Enter") {
                event.preventDefault();
                activate();
                return;
              }
              rowKeys(() => mainState().startRenamingPath(path), menu)(event);
            }}
            onContextMenu={(event) => {
              event.preventDefault();
              menu(event.clientX, event.clientY);
            }}
            className="zorvi-body-s min-w-0 flex-1 truncate text-left"
          >
            {name}
          </button>
        )}
        <OccurrenceChip name={name} path={path} />
        {badges.map((badge) => (
          <BadgeView
            key={badge.kind}
            badge={badge}
            name={name}
            dependencies={dependencies}
            component={occurrence.component_id}
          />
        ))}
        {path.includes("/") ? null : (
          <button
            type="button"
            data-eye
            aria-label={(grounded ? "Unground" : "Ground") + " " + name}
            title={grounded ? "Unground" : "Ground"}
            onClick={(event) => {
              event.stopPropagation();
              void currentSession()?.run({
                op: "component.move_occurrence",
                occurrence_id: occurrence.id,
                grounded: !grounded,
              });
            }}
            className={cx("rounded-mark p-0.5 hover:text-fg", grounded ? "text-fg" : "text-fg-subtle")}
          >
            <Anchor size={12} aria-hidden />
          </button>
        )}
        <EyeButton name={name} shown={!hidden} onPress={() => void setOccurrenceVisible(path, hidden)} />
      </div>
      {open ? <ul className="pl-3">{children}</ul> : null}
    </li>
  );
}
