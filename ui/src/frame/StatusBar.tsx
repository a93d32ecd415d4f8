// The status bar: connection, revision, recompute; at the right the backend's
// health and the triangle count (hidden on phones).
import { shownMesh } from "../viewport";
import { useShallow } from "zustand/react/shallow";
import { useMainStore } from "../store";
import { StatusDot } from "../ui/Feedback";
import {
  connectionIndicator,
  healthIndicator,
  recomputeIndicator,
  revisionText,
  triangleCount,
  trianglesText,
  type Indicator,
} from "./status";

function Item({ indicator, tip, testId }: { indicator: Indicator; tip?: string | null; testId: string }) {
  return (
    <span role="status" title={tip ?? undefined} data-testid={testId} className="min-w-0">
      <StatusDot tone={indicator.tone} size="sm" label={indicator.text} />
    </span>
  );
}

export function StatusBar({ phone }: { phone: boolean }) {
  const s = useMainStore(
    useShallow((m) => ({
      connection: m.connection,
      mock: m.mock,
      serverVersion: m.serverVersion,
      revision: m.docId === null ? -1 : m.revision,
      recompute: m.recompute,
      health: m.health,
      backendUrl: m.backendUrl,
      bodies: shownMesh(m).mesh?.bodies,
    })),
  );
  return (
    <footer className="zorvi-caption flex h-7 shrink-0 items-center gap-4 overflow-hidden bg-surface px-3 whitespace-nowrap text-fg-muted">
      <Item
        testId="status-connection"
        indicator={connectionIndicator(s.connection, s.mock)}
        tip={s.serverVersion}
      />
      <span data-testid="status-revision">{revisionText(s.revision)}</span>
      <Item testId="status-recompute" indicator={recomputeIndicator(s.recompute)} />
      <span className="flex-1" />
      {phone ? null : (
        <>
          <Item testId="status-health" indicator={healthIndicator(s.health)} tip={s.backendUrl} />
          <span data-testid="status-triangles">{trianglesText(triangleCount(s.bodies))}</span>
        </>
      )}
    </footer>
  );
}
