// The Wires dialog: the harness's wires with Edit and Remove, and the form of a
// wire between two C-point nodes with its pins, wire or outside diameter,
// colour and separation class.

import { useState } from "react";
import { NoteBanner } from "../ui/Feedback";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import { RecordTable } from "../ui/RecordTable";
import { Footer, RoutePanel, TextBox, useSpecs } from "./dialogParts";
import { useCpoints } from "./routeData";
import { anchorKey, type Route } from "./routeModel";
import { submitDialog } from "./routingActions";
import { LAYOUT_KEYS, ROUTING_TEXTS } from "./routingTexts";

export function WiresDialog({ route }: { route: Route }) {
  const cpoints = useCpoints();
  const specs = useSpecs(route.kind);
  const wireList = specs?.find((s) => s.id === route.spec)?.wires ?? [];
  const cpointNodes = route.nodes.filter((n) => n.anchor?.kind === "cpoint");
  const nodes = cpointNodes.length > 0 ? cpointNodes : route.nodes;
  const cpointOf = (nodeId: string) => {
    const anchor = route.nodes.find((n) => n.id === nodeId)?.anchor;
    return anchor ? cpoints.find((c) => anchorKey(c.anchor) === anchorKey(anchor)) : undefined;
  };
  const nodeLabel = (id: string) => cpointOf(id)?.label ?? route.nodes.find((n) => n.id === id)?.name ?? id;
  const [editing, setEditing] = useState<string | null>(null);
  const blank = {
    from_node: nodes[0]?.id ?? "",
    from_pin: "",
    to_node: nodes.at(-1)?.id ?? "",
    to_pin: "",
    wire: "",
    od: "",
    color: "",
    signal: "",
  };
  const [wire, setWire] = useState<Record<string, string>>(blank);
  const set = (k: string, v: string) => setWire((w) => ({ ...w, [k]: v }));
  const pinField = (key: string, nodeKey: string, label: string) => {
    const pins = cpointOf(wire[nodeKey])?.pins ?? [];
    const list = "routing-pins-" + key;
    return (
      <Labelled label={label}>
        <input
          aria-label={label}
          className={FIELD}
          list={list}
          value={wire[key]}
          onChange={(e) => set(key, e.target.value)}
        />
        <datalist id={list}>
          {pins.map((p) => (
            <option key={p} value={p} />
          ))}
        </datalist>
      </Labelled>
    );
  };
  const end = (node: unknown, pin: unknown) =>
    String(node ?? "") + ":" + (typeof pin === "string" && pin ? pin : "-");
  const sent = () => ({
    ...(editing ? { id: editing } : {}),
    from_node: wire.from_node,
    from_pin: wire.from_pin,
    to_node: wire.to_node,
    to_pin: wire.to_pin,
    ...(wire.wire ? { wire: wire.wire } : { od: wire.od.trim() || "2 mm" }),
    ...(wire.color.trim() ? { color: wire.color.trim() } : {}),
    ...(wire.signal.trim() ? { signal: wire.signal.trim() } : {}),
  });
  return (
    <RoutePanel
      title={"Wires: " + route.name}
      layoutKey={LAYOUT_KEYS.wires}
      testId="routing-wires"
      footer={
        <Footer
          ok={editing ? "Update" : "Add"}
          disabled={nodes.length === 0}
          onOk={() => submitDialog([{ op: "route.set_wire", route_id: route.id, wire: sent() }])}
        />
      }
    >
      {cpointNodes.length === 0 ? <NoteBanner intent="info">{ROUTING_TEXTS.noCpointNode}</NoteBanner> : null}
      <RecordTable
        label="Wires"
        records={route.wires}
        recordKey={(w, i) => String(w.id ?? i)}
        columns={[
          { header: "Wire", cell: (w) => String(w.name ?? w.id ?? "") },
          { header: "From", cell: (w) => end(w.from_node, w.from_pin) },
          { header: "To", cell: (w) => end(w.to_node, w.to_pin) },
        ]}
        onEdit={(w) => {
          setEditing(typeof w.id === "string" ? w.id : null);
          setWire({
            ...blank,
            ...Object.fromEntries(
              Object.entries(w).map(([k, v]) => [
                k,
                typeof v === "string" || typeof v === "number" ? String(v) : "",
              ]),
            ),
          });
        }}
        onRemove={(w) => void submitDialog([{ op: "route.delete_wire", route_id: route.id, wire_id: w.id }])}
      />
      <div className="grid grid-cols-2 gap-2">
        <Labelled label="From node">
          <Choice
            label="From node"
            value={wire.from_node}
            options={nodes.map((n) => [n.id, nodeLabel(n.id)] as const)}
            onChange={(v) => set("from_node", v)}
          />
        </Labelled>
        {pinField("from_pin", "from_node", "From pin")}
        <Labelled label="To node">
          <Choice
            label="To node"
            value={wire.to_node}
            options={nodes.map((n) => [n.id, nodeLabel(n.id)] as const)}
            onChange={(v) => set("to_node", v)}
          />
        </Labelled>
        {pinField("to_pin", "to_node", "To pin")}
      </div>
      <Labelled label="Wire">
        <Choice
          label="Wire"
          value={wire.wire}
          options={[
            ["", ROUTING_TEXTS.customOd] as const,
            ...wireList.map((w) => [w.key, w.key + (w.od !== null ? " Ø" + w.od + " mm" : "")] as const),
          ]}
          onChange={(v) => set("wire", v)}
        />
      </Labelled>
      {wire.wire === "" ? (
        <TextBox label="Outside diameter" value={wire.od} placeholder="2 mm" onChange={(v) => set("od", v)} />
      ) : null}
      <TextBox label="Colour" value={wire.color} onChange={(v) => set("color", v)} />
      <TextBox
        label="Separation class"
        value={wire.signal}
        placeholder="power / signal"
        onChange={(v) => set("signal", v)}
      />
    </RoutePanel>
  );
}
