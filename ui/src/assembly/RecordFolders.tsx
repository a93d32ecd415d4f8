// The assembly's saved records as folders of the browser tree, after the
// joints: each row opens its panel for editing and its Delete button sends the
// kind's delete operation.
import { ChevronDown, ChevronRight, Trash2 } from "lucide-react";
import { useFolder } from "../browser/rows";
import type { Document } from "../schema";
import { useMainStore } from "../store";
import { cx } from "../ui/cx";
import { JointsFolder } from "./JointsFolder";
import { pageHost } from "./assemblyHost";
import { panelState, type AssemblyPanel } from "./panelStore";
import { asNumber, asText } from "../base/json";

export interface RecordRow {
  id: string;
  name: string;
  extra: string;
  dimmed: boolean;
}

export interface RecordFolderSpec {
  label: string;
  panel: AssemblyPanel;
  deleteOp: { op: string; idField: string };
  rows: (doc: Document) => RecordRow[];
}

export const contactSetRows = (doc: Document): RecordRow[] =>
  (doc.contact_sets ?? []).map((set) => {
    const count = Array.isArray(set.occurrences) ? set.occurrences.length : 0;
    return {
      id: String(set.id ?? ""),
      name: typeof set.name === "string" && set.name !== "" ? set.name : String(set.id ?? ""),
      extra: count > 0 ? String(count) : "all",
      dimmed: set.enabled === false,
    };
  });

const nameOf = (record: Record<string, unknown>) => asText(record.name) || String(record.id ?? "");

export const motionLinkRows = (doc: Document): RecordRow[] =>
  (doc.motion_links ?? []).map((link) => ({
    id: String(link.id ?? ""),
    name: nameOf(link),
    extra: asText(link.kind).replace(/_/g, " "),
    dimmed: link.suppressed === true,
  }));

const durationText = (value: unknown, fallback: number) => asNumber(value, fallback) + " s";

/** Rows of records that last a duration, shown with it (or the kind's default). */
const durationRows =
  (list: "motion_studies" | "storyboards", fallback: number) =>
  (doc: Document): RecordRow[] =>
    (doc[list] ?? []).map((record) => ({
      id: String(record.id ?? ""),
      name: nameOf(record),
      extra: durationText(record.duration, fallback),
      dimmed: false,
    }));

export const motionStudyRows = durationRows("motion_studies", 2);
export const storyboardRows = durationRows("storyboards", 4);

export const explodedViewRows = (doc: Document): RecordRow[] =>
  (doc.exploded_views ?? []).map((view) => ({
    id: String(view.id ?? ""),
    name: nameOf(view),
    extra: (Array.isArray(view.steps) ? view.steps.length : 0) + " steps",
    dimmed: false,
  }));

export const RECORD_FOLDERS: readonly RecordFolderSpec[] = [
  {
    label: "Motion Links",
    panel: "link",
    deleteOp: { op: "motion_link.delete", idField: "link_id" },
    rows: motionLinkRows,
  },
  {
    label: "Contact Sets",
    panel: "contact",
    deleteOp: { op: "contact_set.delete", idField: "contact_set_id" },
    rows: contactSetRows,
  },
  {
    label: "Motion Studies",
    panel: "study",
    deleteOp: { op: "motion_study.delete", idField: "study_id" },
    rows: motionStudyRows,
  },
  {
    label: "Storyboards",
    panel: "storyboard",
    deleteOp: { op: "storyboard.delete", idField: "storyboard_id" },
    rows: storyboardRows,
  },
  {
    label: "Exploded Views",
    panel: "explode",
    deleteOp: { op: "exploded_view.delete", idField: "view_id" },
    rows: explodedViewRows,
  },
];

function RecordFolder({ spec, doc }: { spec: RecordFolderSpec; doc: Document }) {
  const [open, toggle] = useFolder("folder:" + spec.label, false);
  const rows = spec.rows(doc);
  if (rows.length === 0) return null;
  return (
    <li data-record-folder={spec.label}>
      <button
        type="button"
        aria-expanded={open}
        onClick={toggle}
        className="zorvi-body-s flex w-full items-center gap-1 rounded-mark px-1 py-0.5 text-left text-fg-muted hover:bg-press"
      >
        {open ? <ChevronDown size={12} aria-hidden /> : <ChevronRight size={12} aria-hidden />}
        <span className="flex-1 truncate">{spec.label}</span>
        <span className="zorvi-caption text-fg-subtle">{rows.length}</span>
      </button>
      {open ? (
        <ul className="pl-3">
          {rows.map((row) => (
            <li
              key={row.id}
              className={cx("flex items-center gap-1 rounded-mark px-1 py-0.5", row.dimmed && "opacity-45")}
            >
              <button
                type="button"
                className="zorvi-body-s min-w-0 flex-1 truncate text-left"
                onClick={() => panelState().open(spec.panel, row.id)}
              >
                {row.name}
              </button>
              <span className="zorvi-caption text-fg-muted">{row.extra}</span>
              <button
                type="button"
                aria-label={"Delete " + row.name}
                title="Delete"
                className="rounded-mark p-0.5 text-fg-subtle hover:text-danger"
                onClick={() => {
                  if (panelState().editing === row.id) panelState().close();
                  void pageHost.run({ op: spec.deleteOp.op, [spec.deleteOp.idField]: row.id });
                }}
              >
                <Trash2 size={12} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </li>
  );
}

/** The joints, then the saved records of each kind. */
export function AssemblyFolders() {
  const doc = useMainStore((s) => s.document);
  return (
    <>
      <JointsFolder />
      {doc ? RECORD_FOLDERS.map((spec) => <RecordFolder key={spec.label} spec={spec} doc={doc} />) : null}
    </>
  );
}
