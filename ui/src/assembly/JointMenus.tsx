// The joint menu (from a marker or a row of the Joints folder) and the rename
// box under a joint row: Enter or a click elsewhere commits, Escape cancels.
import { RenameField } from "../browser/rows";
import { ContextMenu } from "../ui/Display";
import { MenuItem, MenuSeparator } from "../ui/Menu";
import { assemblySession } from "./assemblySession";
import { assemblyState, useAssemblyStore } from "./assemblyStore";
import { storedJoint } from "./jointDialogModel";
import { jointMenuEntries } from "./jointMarkers";

export const JOINT_MENU_LABELS: Record<string, string> = {
  edit: "Edit Joint…",
  rename: "Rename",
  animate: "Animate",
  stop: "Stop Animation",
  suppress: "Suppress",
  unsuppress: "Unsuppress",
  delete: "Delete",
};

function JointMenu() {
  const menu = useAssemblyStore((s) => s.jointMenu);
  const animating = useAssemblyStore((s) => s.animating);
  const joint = storedJoint(menu?.jointId ?? null);
  if (!menu || !joint) return null;
  const session = assemblySession();
  const close = () => assemblyState().set({ jointMenu: null });
  const actions: Record<string, () => unknown> = {
    edit: () => session.joints.edit(joint.id),
    rename: () => assemblyState().set({ renaming: { x: menu.x, y: menu.y, jointId: joint.id } }),
    animate: () => session.animate(joint.id),
    stop: () => session.stopAnimation(),
    suppress: () => session.joints.suppress(joint.id, true),
    unsuppress: () => session.joints.suppress(joint.id, false),
    delete: () => session.joints.remove(joint.id),
  };
  const entries = jointMenuEntries(joint, animating === joint.id);
  return (
    <ContextMenu x={menu.x} y={menu.y} label={(joint.name || joint.id) + " actions"} onClose={close}>
      {entries.map((entry) => [
        entry === "delete" ? <MenuSeparator key="-" /> : null,
        <MenuItem
          key={entry}
          id={entry}
          className={entry === "delete" ? "text-danger" : undefined}
          onAction={() => {
            close();
            void actions[entry]();
          }}
        >
          {JOINT_MENU_LABELS[entry]}
        </MenuItem>,
      ])}
    </ContextMenu>
  );
}

function RenameBox() {
  const renaming = useAssemblyStore((s) => s.renaming);
  const joint = storedJoint(renaming?.jointId ?? null);
  if (!renaming || !joint) return null;
  return (
    <RenameInput key={joint.id} x={renaming.x} y={renaming.y} id={joint.id} initial={joint.name ?? ""} />
  );
}

function RenameInput({ x, y, id, initial }: { x: number; y: number; id: string; initial: string }) {
  return (
    <RenameField
      label={"New name for " + (initial || id)}
      initial={initial}
      onDone={(name) => {
        assemblyState().set({ renaming: null });
        if (name !== null) void assemblySession().joints.rename(id, name);
      }}
      className="zorvi-body-s fixed z-50 w-48 rounded-mark border border-control bg-surface px-1 shadow-float"
      style={{ left: x, top: y }}
    />
  );
}

export function JointMenus() {
  return (
    <>
      <JointMenu />
      <RenameBox />
    </>
  );
}
