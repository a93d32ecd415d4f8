/** What the material editor's tabs share: their props, the list of a field's issues, the room-temperature test. */
import type { Material, MaterialIssue } from "./types";

export interface TabProps {
  draft: Material;
  change: (next: Material) => void;
  issues: readonly MaterialIssue[];
}

export function IssueList({ issues }: { issues: readonly MaterialIssue[] }) {
  if (issues.length === 0) return null;
  return (
    <ul className="zorvi-caption">
      {issues.map((issue, i) => (
        <li key={i} className={issue.level === "error" ? "text-danger" : "text-warn"}>
          {issue.message}
        </li>
      ))}
    </ul>
  );
}

export const isRoom = (t: number | null | undefined) => t === undefined || t === null || t === 20;
