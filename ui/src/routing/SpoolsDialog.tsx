// The Spools dialog: the pipe route's spools with Edit and Remove, and the form
// of a spool: its name and the segments welded together.

import { useState } from "react";
import { Checkbox } from "../ui/Choice";
import { RecordTable } from "../ui/RecordTable";
import { Footer, RoutePanel, segmentLabel, TextBox } from "./dialogParts";
import type { Route } from "./routeModel";
import { spoolNote, spoolPlaceholder, submitDialog } from "./routingActions";
import { LAYOUT_KEYS } from "./routingTexts";

function nextSpoolId(route: Route): string {
  const taken = new Set(route.spools.map((s) => s.id));
  let n = route.spools.length + 1;
  while (taken.has("sp" + n)) n++;
  return "sp" + n;
}

export function SpoolsDialog({ route }: { route: Route }) {
  const [editing, setEditing] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [chosen, setChosen] = useState<string[]>([]);
  const placeholder = spoolPlaceholder(route);
  return (
    <RoutePanel
      title={"Spools: " + route.name}
      layoutKey={LAYOUT_KEYS.spools}
      testId="routing-spools"
      footer={
        <Footer
          ok={editing ? "Update" : "Add"}
          disabled={chosen.length === 0}
          onOk={() =>
            submitDialog([
              {
                op: "route.set_spool",
                route_id: route.id,
                spool: {
                  id: editing ?? nextSpoolId(route),
                  name: name.trim() || placeholder,
                  segments: chosen,
                },
              },
            ])
          }
        />
      }
    >
      <RecordTable
        label="Spools"
        records={route.spools}
        recordKey={(s) => s.id}
        columns={[{ cell: (s) => s.name + ": " + s.segments.join(", "), className: "w-full" }]}
        onEdit={(s) => {
          setEditing(s.id);
          setName(s.name);
          setChosen(s.segments);
        }}
        onRemove={(s) =>
          void submitDialog([{ op: "route.delete_spool", route_id: route.id, spool_id: s.id }])
        }
      />
      <TextBox label="Name" value={name} placeholder={placeholder} onChange={setName} />
      <span className="zorvi-caption text-fg-subtle">Segments</span>
      {route.segments.map((s) => {
        const note = spoolNote(route, s.id, editing);
        return note ? (
          <span key={s.id} className="zorvi-caption text-fg-muted">
            {note}
          </span>
        ) : (
          <Checkbox
            key={s.id}
            isSelected={chosen.includes(s.id)}
            onChange={(on) => setChosen((c) => (on ? [...c, s.id] : c.filter((x) => x !== s.id)))}
          >
            {segmentLabel(route, s.id)}
          </Checkbox>
        );
      })}
    </RoutePanel>
  );
}
