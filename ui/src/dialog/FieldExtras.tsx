// The extra panels of the feature dialog's form: standard hole dimensions,
// standard part data and the bend K-factor. Each waits its debounce after the
// last change, asks the backend once per distinct request, shows only the
// current request's answer, and hides itself when the backend lacks the method.

import { call, rpc, RPC_CODES, RpcError } from "../backend";
import { errorText } from "../base/errors";
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { ExprScope } from "../expr";
import { currentSession } from "../session";
import { mainState, useMainStore } from "../store";
import { asList, asRecord } from "../schema";
import { Button, ToggleButton } from "../ui/Button";
import { Badge, Spinner } from "../ui/Feedback";
import { Tip } from "../ui/Tooltip";
import { CommittedNumber } from "../forms/widgets";
import {
  EXTRA_TEXTS,
  extraKind,
  FIELD_CONTOUR_TIMEOUT_MS,
  FIELD_SPLIT_TEXTS,
  fieldContourParams,
  fieldSplitRows,
  holeSpecRequest,
  holeTitle,
  kFactorLines,
  kFactorRequest,
  offeredLengths,
  reworksFaceBody,
  RULE_SOURCE_TAGS,
  SOURCE_TAGS,
  sourceTagClass,
  standardPartRequest,
  tagTooltip,
  valueRows,
  type ExtraRequest,
} from "./extras";

type Answer =
  | { status: "idle" | "busy" | "off" }
  | { status: "done"; answer: unknown }
  | { status: "failed"; message: string; error: unknown };

function useExtraAnswer(request: ExtraRequest | null): Answer {
  const key = request ? JSON.stringify([request.method.name, request.params]) : null;
  const answers = useRef(new Map<string, Answer>());
  const [shown, setShown] = useState<{ key: string | null; answer: Answer }>({
    key: null,
    answer: { status: "idle" },
  });
  const latest = useRef(request);
  useEffect(() => {
    latest.current = request;
  });

  useEffect(() => {
    const req = latest.current;
    if (key === null || req === null) return;
    const timer = setTimeout(() => {
      const known = answers.current.get(key);
      if (known) {
        setShown({ key, answer: known });
        return;
      }
      const session = currentSession();
      if (!session) return;
      setShown({ key, answer: { status: "busy" } });
      call(session.client, req.method, req.params).then(
        (answer) => {
          const done: Answer = { status: "done", answer };
          answers.current.set(key, done);
          setShown((s) => (s.key === key ? { key, answer: done } : s));
        },
        (error: unknown) => {
          const off = error instanceof RpcError && error.code === RPC_CODES.methodNotFound;
          const failed: Answer = off
            ? { status: "off" }
            : { status: "failed", message: errorText(error), error };
          answers.current.set(key, failed);
          setShown((s) => (s.key === key ? { key, answer: failed } : s));
        },
      );
    }, req.debounceMs);
    return () => clearTimeout(timer);
  }, [key]);

  return shown.key === key ? shown.answer : { status: "idle" };
}

/** A value's source badge; `rules` reads the tags as bend rules say them. */
export function SourceTag({ tag, source, rules }: { tag: string; source?: string; rules?: boolean }) {
  const table = rules ? RULE_SOURCE_TAGS : SOURCE_TAGS;
  const intent = Object.hasOwn(table, tag) ? table[tag].intent : "neutral";
  return (
    <span title={tagTooltip(tag, source, table)}>
      <Badge intent={intent} className={sourceTagClass(tag)}>
        {tag}
      </Badge>
    </span>
  );
}

function ValuesTable({ values }: { values: unknown }) {
  const rows = valueRows(values);
  if (rows.length === 0) return null;
  return (
    <table className="zorvi-caption w-full" aria-label={EXTRA_TEXTS.values}>
      <caption className="text-left text-fg-muted">{EXTRA_TEXTS.values}</caption>
      <thead>
        <tr>
          {EXTRA_TEXTS.columns.map((c) => (
            <th key={c} className="text-left font-medium">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => (
          <tr key={i}>
            <td>{row.label}</td>
            <td className="tabular-nums">{row.size}</td>
            <td>
              <SourceTag tag={row.tag} source={row.source} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Panel({ title, answer, children }: { title: string; answer: Answer; children?: ReactNode }) {
  if (answer.status === "idle" || answer.status === "off") return null;
  return (
    <section className="zorvi-caption flex flex-col gap-1 rounded-control bg-raised p-2" aria-label={title}>
      <div className="font-medium text-fg">{title}</div>
      {answer.status === "busy" ? <div className="text-fg-subtle">{EXTRA_TEXTS.busy}</div> : null}
      {answer.status === "failed" ? <div className="text-danger">{answer.message}</div> : null}
      {children}
    </section>
  );
}

function HolePanel({ value }: { value: unknown }) {
  const answer = useExtraAnswer(holeSpecRequest(value));
  const a = answer.status === "done" ? asRecord(answer.answer) : null;
  return (
    <Panel title={EXTRA_TEXTS.holeTitle} answer={answer}>
      {a ? (
        <>
          <div className="text-fg">{holeTitle(a)}</div>
          <ValuesTable values={a.values} />
          {a.estimated === true ? <div className="text-warn">{EXTRA_TEXTS.estimatedHole}</div> : null}
        </>
      ) : null}
    </Panel>
  );
}

/** The "Standard part" section of a part record; choosing a listed length sets it. */
export function PartPanel({
  value,
  change,
  scope,
}: {
  value: unknown;
  change: (v: unknown) => void;
  scope: ExprScope;
}) {
  const answer = useExtraAnswer(standardPartRequest(value, scope));
  const a = answer.status === "done" ? asRecord(answer.answer) : null;
  const lengths = offeredLengths(
    a,
    answer.status === "failed" ? asList(asRecord(answer.error).details)[0] : null,
  );
  const current = asRecord(value).length;
  const bom = a ? asRecord(a.bom) : null;
  const rules = a ? asList(a.rules).map(asRecord) : [];
  return (
    <Panel title={EXTRA_TEXTS.partTitle} answer={answer}>
      {a ? <div className="text-fg">{String(a.designation ?? "")}</div> : null}
      {bom && typeof bom.mass_g === "number" ? (
        <div>
          {String(bom.material_name ?? "") + ", " + bom.mass_g.toFixed(2) + " g "}
          <SourceTag tag={String(asRecord(bom.mass_source).tag ?? "")} />
        </div>
      ) : null}
      {lengths.length > 0 ? (
        <div role="group" aria-label={EXTRA_TEXTS.lengths} className="flex flex-wrap gap-1">
          {lengths.map((n) => (
            <ToggleButton
              key={n}
              intent="outline"
              size="xs"
              isSelected={current === n + " mm"}
              onChange={() => change({ ...asRecord(value), length: n + " mm" })}
            >
              {String(n)}
            </ToggleButton>
          ))}
        </div>
      ) : null}
      {a ? <ValuesTable values={a.values} /> : null}
      {rules.length > 0 ? (
        <details className="text-warn">
          <summary>{EXTRA_TEXTS.rules(rules.map((r) => String(r.id ?? "")))}</summary>
          {rules.map((r, i) => (
            <div key={i}>
              <SourceTag tag={String(r.tag ?? "")} /> {String(r.formula ?? "")}
            </div>
          ))}
        </details>
      ) : null}
    </Panel>
  );
}

function KFactorPanel({
  value,
  scope,
  type,
  featureId,
  faceBody,
}: {
  value: unknown;
  scope: ExprScope;
  type: string;
  featureId: string;
  faceBody: string | null;
}) {
  const docId = useMainStore((s) => s.docId);
  const request = kFactorRequest(value, scope, { type, featureId, docId, faceBody });
  const answer = useExtraAnswer(request);
  const a = answer.status === "done" ? asRecord(answer.answer) : null;
  const whose = request && typeof request.params.body === "string" ? "body's" : "default";
  const lines = a ? kFactorLines(a, whose) : null;
  return (
    <Panel title={EXTRA_TEXTS.kTitle} answer={answer}>
      {a && lines ? (
        <>
          <div className="text-fg">
            {lines.k} <SourceTag tag={String(a.tag ?? "")} rules /> {lines.allowance}
          </div>
          {typeof a.label === "string" ? <div>{a.label}</div> : null}
          {lines.note ? <div>{lines.note}</div> : null}
          {reworksFaceBody(type) ? <div>{EXTRA_TEXTS.measured}</div> : null}
          {a.tag === "EST" ? <div className="text-warn">{EXTRA_TEXTS.estimatedK}</div> : null}
        </>
      ) : null}
    </Panel>
  );
}

function FieldSplitPanel({
  value,
  featureId,
  editing,
}: {
  value: unknown;
  featureId: string;
  editing: boolean;
}) {
  const doc = useMainStore((s) => s.document);
  const docId = useMainStore((s) => s.docId);
  const studyName = (id: string) => {
    const study = (doc?.fea_studies ?? []).find((st) => st.id === id);
    return typeof study?.name === "string" ? study.name : id;
  };
  const rows = fieldSplitRows(value, studyName);
  const source = asRecord(asRecord(value).source);
  const stored = typeof source.level === "number" ? source.level : null;
  const [level, setLevel] = useState<number | null>(stored);
  const [baking, setBaking] = useState(false);
  if (!rows) return null;
  const unit = typeof source.unit === "string" ? source.unit : "";
  const bake = async (at: number | null) => {
    const session = currentSession();
    if (!session || baking) return;
    setBaking(true);
    try {
      const answer = await call(
        session.client,
        rpc.fea.field_contour,
        fieldContourParams(value, featureId, docId, at),
        FIELD_CONTOUR_TIMEOUT_MS,
      );
      const id = typeof answer.feature_id === "string" ? answer.feature_id : featureId;
      mainState().toast("info", FIELD_SPLIT_TEXTS.bakedAgain(id));
      for (const warning of asList(answer.warnings)) mainState().toast("notice", String(warning));
      mainState().openDialog(null);
    } catch (error) {
      mainState().toast("error", FIELD_SPLIT_TEXTS.failed(errorText(error)));
    } finally {
      setBaking(false);
    }
  };
  return (
    <section className="zorvi-caption flex flex-col gap-1 rounded-control bg-raised p-2">
      <dl className="grid grid-cols-[auto_1fr] gap-x-2">
        {rows.map((row) => (
          <div key={row.label} className="contents">
            <dt className="text-fg-muted">{row.label}</dt>
            <dd className="text-right tabular-nums">{row.value}</dd>
          </div>
        ))}
      </dl>
      {editing ? (
        <>
          <div className="flex items-center gap-2">
            <Tip tip={FIELD_SPLIT_TEXTS.updateTip}>
              <Button intent="outline" size="xs" isDisabled={baking} onPress={() => void bake(null)}>
                {FIELD_SPLIT_TEXTS.update}
              </Button>
            </Tip>
            {baking ? <Spinner label={FIELD_SPLIT_TEXTS.baking} /> : null}
          </div>
          <div className="flex items-end gap-2">
            <CommittedNumber
              label={FIELD_SPLIT_TEXTS.levelField(unit)}
              value={level}
              onCommit={setLevel}
              step="any"
            />
            <Button
              intent="outline"
              size="xs"
              isDisabled={baking || level === null || level === stored}
              onPress={() => void bake(level)}
            >
              {FIELD_SPLIT_TEXTS.bakeAt}
            </Button>
          </div>
        </>
      ) : (
        <div>{FIELD_SPLIT_TEXTS.madeHere}</div>
      )}
    </section>
  );
}

/** The form's `fieldExtra` for one feature type. */
export function featureFieldExtra(
  type: string,
  featureId: string,
  scope: ExprScope,
  faceBody: string | null,
  editing: boolean,
): (pathKey: string, value: unknown, change: (value: unknown) => void) => ReactNode {
  return (pathKey, value, change) => {
    switch (extraKind(type, pathKey)) {
      case "fieldSplit":
        return <FieldSplitPanel value={value} featureId={featureId} editing={editing} />;
      case "hole":
        return <HolePanel value={value} />;
      case "part":
        return <PartPanel value={value} change={change} scope={scope} />;
      case "kFactor":
        return (
          <KFactorPanel value={value} scope={scope} type={type} featureId={featureId} faceBody={faceBody} />
        );
      default:
        return null;
    }
  };
}
