// A family defined by a component document: its origin, sizes, insert modes and
// exposed parameters, the size's values with their sources, and the planned
// insertion, whose op the Standard Parts dialog previews and applies.

import { rpc } from "../backend";
import { useEffect, useState } from "react";
import { errorText } from "../base/errors";
import { asRecord } from "../base/json";
import { SourceTag } from "../dialog/FieldExtras";
import { sessionCall, type Op } from "../session";
import { requestKey, useLatestRequest } from "../session/latestRequest";
import { Badge, NoteBanner, ErrorAlert } from "../ui/Feedback";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import { DRY_RUN_MS, INSERT_MODES, PARTS_TEXTS, type Family } from "./standardParts";
import { describedFamily, insertParams, templateOrigin, valueText, type Described } from "./templateFamily";

export function TemplateSection({
  docId,
  family,
  onPlan,
}: {
  docId: string;
  family: Family;
  onPlan(op: Op | null): void;
}) {
  const describeParams = { family: family.family, doc_id: docId };
  const described = useLatestRequest<Described>(
    requestKey(rpc.library.describe, describeParams),
    async () => describedFamily(await sessionCall(rpc.library.describe, describeParams)),
    0,
  );
  const info = described.status === "done" ? described.answer : null;
  const [size, setSize] = useState("");
  const [mode, setMode] = useState("");
  const [typed, setTyped] = useState<Record<string, string>>({});
  const chosenSize = size || info?.defaultSize || "";
  const chosenMode = mode || info?.modes[0] || "link";
  const params = info
    ? insertParams(docId, family.family, chosenSize, chosenMode, info.exposed, typed)
    : null;
  const planKey = params ? requestKey(rpc.library.insert, params) : null;
  const planned = useLatestRequest<Op | null>(
    planKey,
    async () => {
      const plan = asRecord(asRecord(await sessionCall(rpc.library.insert, params!)).plan);
      return plan.op && typeof plan.op === "object" ? (plan.op as Op) : null;
    },
    DRY_RUN_MS,
  );
  const op = planned.status === "done" ? planned.answer : null;
  useEffect(() => onPlan(op), [op, onPlan]);
  useEffect(() => () => onPlan(null), [onPlan]);

  if (described.status === "failed") return <ErrorAlert>{errorText(described.error)}</ErrorAlert>;
  if (!info) return null;
  const row = info.rows.find((r) => r.name === chosenSize) ?? info.rows[0];
  return (
    <div className="flex flex-col gap-2">
      <div className="zorvi-caption flex items-center gap-2 text-fg-subtle">
        <Badge>{family.level_title}</Badge>
        {templateOrigin(family)}
      </div>
      <div className="flex flex-wrap gap-2">
        <Labelled label={PARTS_TEXTS.size}>
          <Choice
            label={PARTS_TEXTS.size}
            value={chosenSize}
            options={info.sizeRows.map((r) => [r.name, r.designation || r.name] as const)}
            onChange={setSize}
          />
        </Labelled>
        {info.modes.length > 1 ? (
          <Labelled label={PARTS_TEXTS.insertAs} hint={INSERT_MODES[chosenMode]?.hint}>
            <Choice
              label={PARTS_TEXTS.insertAs}
              value={chosenMode}
              options={info.modes.map((m) => [m, INSERT_MODES[m]?.title ?? m] as const)}
              onChange={setMode}
            />
          </Labelled>
        ) : null}
      </div>
      {info.exposed.map((p) => (
        <Labelled key={p.name} label={p.name} hint={p.comment}>
          <input
            aria-label={p.name}
            className={FIELD}
            value={typed[p.name] ?? p.expression}
            onChange={(e) => setTyped({ ...typed, [p.name]: e.target.value })}
          />
        </Labelled>
      ))}
      {row ? (
        <table className="zorvi-caption w-full" aria-label={PARTS_TEXTS.sizeValues}>
          <caption className="text-left text-fg-muted">{PARTS_TEXTS.sizeValues}</caption>
          <thead>
            <tr>
              <th className="text-left font-medium">{PARTS_TEXTS.value}</th>
              <th className="text-left font-medium">{row.name}</th>
              <th className="text-left font-medium">{PARTS_TEXTS.source}</th>
            </tr>
          </thead>
          <tbody>
            {info.columns.map((c) => {
              const cell = asRecord(row.cells[c.name]);
              return (
                <tr key={c.name}>
                  <td>{c.name + (c.exposed ? PARTS_TEXTS.exposed : "")}</td>
                  <td className="tabular-nums">{valueText(cell, c.unit)}</td>
                  <td>
                    {typeof cell.tag === "string" ? (
                      <SourceTag tag={cell.tag} source={String(cell.source ?? "")} />
                    ) : null}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
      <details className="zorvi-caption">
        <summary>{PARTS_TEXTS.allSizes(info.rows.length)}</summary>
        <table aria-label={PARTS_TEXTS.familySizes} className="w-full">
          <tbody>
            {info.rows.map((r) => (
              <tr key={r.id} className={r.name === chosenSize ? "font-semibold text-fg" : "text-fg-muted"}>
                <td>{r.name}</td>
                {info.columns.map((c) => (
                  <td key={c.name} className="tabular-nums">
                    {valueText(asRecord(r.cells[c.name]), c.unit)}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </details>
      {info.problems.length > 0 ? <NoteBanner intent="warning">{info.problems.join("; ")}</NoteBanner> : null}
      {planned.status === "failed" ? <ErrorAlert>{errorText(planned.error)}</ErrorAlert> : null}
      {planned.status === "done" && !op ? (
        <p className="zorvi-caption text-fg-subtle">{PARTS_TEXTS.notPlanned}</p>
      ) : null}
    </div>
  );
}
