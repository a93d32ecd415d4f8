// The feature, body and component menus of the browser tree and the timeline,
// opened from the main store's `menu`, `bodyMenu` and `treeMenu` requests.
import { useMemo } from "react";
import { fillSlot } from "../registry/slots";
import { ContextMenu } from "../ui/Display";
import { MenuItem, MenuSeparator } from "../ui/Menu";
import { mainState, useMainStore } from "../store";
import { editFeature, send, setVisible } from "../session";
import { bodyMenuTarget, featureMenuIds, featureMenuTarget, MENU_SEPARATOR } from "./featureMenu";
import {
  componentMenuIds,
  componentMenuTitle,
  componentTarget,
  SEPARATOR,
  targetFacts,
} from "./componentCommands";
import { CommandItem } from "../ui/CommandControls";
import { useCommandState } from "../ui/useCommand";
import { bodyRole, bodyRows } from "./bodyRows";
import { rootName } from "./treeRows";

function FeatureMenu() {
  useCommandState();
  const menu = useMainStore((s) => s.menu);
  const doc = useMainStore((s) => s.document);
  const feature = doc?.features?.find((f) => f.id === menu?.featureId);
  if (!menu || !doc || !feature) return null;
  // Reading the target here keeps it for the command chosen after the menu closes.
  featureMenuTarget();
  return (
    <ContextMenu
      x={menu.x}
      y={menu.y}
      label={feature.name + " actions"}
      onClose={() => mainState().closeFeatureMenu()}
    >
      {featureMenuIds(feature.inputs.type).map((id, index) =>
        id === MENU_SEPARATOR ? (
          <MenuSeparator key={"-" + index} />
        ) : (
          <CommandItem key={id} id={id} className={id === "featureMenu.delete" ? "text-danger" : undefined} />
        ),
      )}
    </ContextMenu>
  );
}

function BodyMenu() {
  useCommandState();
  const menu = useMainStore((s) => s.bodyMenu);
  const doc = useMainStore((s) => s.document);
  const qovr = useMainStore((s) => s.qovr);
  const hidden = useMainStore((s) => s.hidden);
  const rows = useMemo(
    () =>
      bodyRows(
        (qovr?.bodies ?? []).map((b) => b.meta),
        doc,
      ),
    [qovr, doc],
  );
  const row = rows.find((r) => r.id === menu?.bodyId);
  if (!menu || !row) return null;
  // Reading the target here keeps it for the command chosen after the menu closes.
  bodyMenuTarget();
  const close = () => mainState().closeBodyMenu();
  const name = row.occurrenceId === null ? row.name : row.sourceName;
  const feature = doc?.features?.find((f) => f.id === row.featureId);
  const isHidden = hidden["body:" + row.id] === true;
  return (
    <ContextMenu x={menu.x} y={menu.y} label={name + " body actions"} onClose={close}>
      <MenuItem
        id="rename"
        isDisabled={row.featureId === null}
        onAction={() => mainState().startRenamingBody(row.id)}
      >
        Rename
      </MenuItem>
      <MenuItem
        id="visibility"
        onAction={() => {
          mainState().toggleHidden("body:" + row.id);
          void setVisible(["body:" + row.id], isHidden);
        }}
      >
        {isHidden ? "Show" : "Hide"}
      </MenuItem>
      {row.featureId !== null && !row.surface && !row.reference ? (
        <CommandItem id="bodyMenu.material" />
      ) : null}
      <MenuItem
        id="edit"
        isDisabled={row.featureId === null}
        onAction={() => row.featureId && editFeature(row.featureId)}
      >
        {feature ? "Edit " + feature.name : "Edit Feature"}
      </MenuItem>
      {row.sheetMetal ? <CommandItem id="bodyMenu.flatPattern" /> : null}
      {row.occurrenceId !== null ? <CommandItem id="bodyMenu.editFastener" /> : null}
      {row.featureId !== null && row.occurrenceId === null ? (
        <>
          <MenuSeparator />
          <MenuItem
            id="delete"
            className="text-danger"
            onAction={() =>
              void send({
                op: "feature.create",
                inputs: {
                  type: "delete_body",
                  bodies: [{ feature_id: row.featureId, role: bodyRole(row), kind: "body" }],
                },
              })
            }
          >
            Delete Body
          </MenuItem>
        </>
      ) : null}
    </ContextMenu>
  );
}

function ComponentMenu() {
  useCommandState();
  const menu = useMainStore((s) => s.treeMenu);
  const doc = useMainStore((s) => s.document);
  if (!menu || !doc) return null;
  const target = componentTarget();
  if (!target) return null;
  const facts = targetFacts(doc, target);
  const close = () => mainState().closeTreeMenu();
  return (
    <ContextMenu x={menu.x} y={menu.y} label={componentMenuTitle(facts, rootName(doc))} onClose={close}>
      {componentMenuIds(facts).map((id, index) =>
        id === SEPARATOR ? (
          <MenuSeparator key={"-" + index} />
        ) : (
          <CommandItem key={id} id={id} className={id === "component.delete" ? "text-danger" : undefined} />
        ),
      )}
    </ContextMenu>
  );
}

function Menus() {
  return (
    <>
      <FeatureMenu />
      <BodyMenu />
      <ComponentMenu />
    </>
  );
}

export const installMenus = () => fillSlot("menus", Menus);
