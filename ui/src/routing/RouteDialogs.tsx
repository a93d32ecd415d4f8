// One floating dialog per route aspect: a new route between two C-points or
// route nodes, its spec, a fitting, a clip, its constraints, wires and spools.
// Each sends its ops through the workspace's host and closes only when they all
// went through; a refusal keeps the dialog and its edits.

import { ClipDialog } from "./ClipDialog";
import { ConstraintsDialog } from "./ConstraintsDialog";
import { FittingDialog } from "./FittingDialog";
import { NewRouteDialog } from "./NewRouteDialog";
import { useRoutes } from "./routeData";
import { useRoutingStore } from "./routingStore";
import { SpecDialog } from "./SpecDialog";
import { SpoolsDialog } from "./SpoolsDialog";
import { WiresDialog } from "./WiresDialog";

export function RouteDialogs() {
  const dialog = useRoutingStore((s) => s.dialog);
  const routes = useRoutes();
  if (!dialog) return null;
  if (dialog.kind === "new") return <NewRouteDialog />;
  const route = routes.find((r) => r.id === dialog.routeId);
  if (!route) return null;
  // A dialog opened for another route starts afresh.
  const key = dialog.kind + ":" + route.id;
  switch (dialog.kind) {
    case "spec":
      return <SpecDialog key={key} route={route} />;
    case "fitting":
      return <FittingDialog key={key} route={route} />;
    case "clip":
      return <ClipDialog key={key} route={route} />;
    case "constraints":
      return <ConstraintsDialog key={key} route={route} />;
    case "wires":
      return <WiresDialog key={key} route={route} />;
    case "spools":
      return <SpoolsDialog key={key} route={route} />;
  }
}
