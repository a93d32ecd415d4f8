// The generated field for one schema node. Every kind of field spec has its
// widget here; the rules for which kind a node is live in fieldSpec.ts.

import { isRecord } from "../base/json";
import { useMemo, useState } from "react";
import { previewExpression } from "../expr";
import type { SchemaNode } from "../schema";
import { resolveRef } from "../schema";
import { FormSelectionField } from "./SelectionField";
import { Button } from "../ui/Button";
import { Checkbox, ListItem, Segment, SegmentedChoice, Select } from "../ui/Choice";
import { defaultValue, switchVariant } from "./defaults";
import {
  enumTitle,
  fieldHint,
  fieldLabel,
  fieldSpec,
  NONE_KEY,
  type FieldSpec,
  type ObjectProp,
} from "./fieldSpec";
import { useFormContext } from "./FormContext";
import { isForbiddenSegment, pathKey, type Path } from "./paths";
import { hiddenBy } from "./validate";
import { CommittedNumber, CommittedText, ErrorLines, FieldRow, GroupFrame, JsonText } from "./widgets";

export const FORM_TEXTS = {
  type: "Type",
  typeOf: (label: string) => label + " type",
  add: (label: string) => "Add " + label,
  remove: (label: string) => "Remove " + label,
  item: (label: string, position: number) => label + " " + position,
  noCandidates: "no candidates",
  choose: "Choose…",
} as const;

/** Segmented choices for this many options at most; more get a drop-down. */
const SEGMENTS_UP_TO = 4;

export interface SchemaFieldProps {
  schema: SchemaNode;
  value: unknown;
  onChange: (value: unknown) => void;
  onChangeWith?: (value: unknown, extra: Record<string, unknown>) => void;
  path: Path;
  name?: string;
  label?: string;
  root?: boolean;
}

type Rec = Record<string, unknown>;
const toKey = (value: string) => (value === "" ? NONE_KEY : value);
const fromKey = (key: string) => (key === NONE_KEY ? "" : key);

export function SchemaField(props: SchemaFieldProps) {
  const ctx = useFormContext();
  const { schema, name } = props;
  const spec = useMemo(() => fieldSpec(schema, ctx.defs, name), [schema, ctx.defs, name]);
  const resolved = useMemo(() => resolveRef(schema, ctx.defs), [schema, ctx.defs]);
  const label = props.label ?? fieldLabel(resolved, name);
  return <FieldOfKind {...props} spec={spec} resolved={resolved} label={label} />;
}

interface KindProps extends SchemaFieldProps {
  spec: FieldSpec;
  resolved: SchemaNode;
  label: string;
}

function FieldOfKind(props: KindProps) {
  const ctx = useFormContext();
  const { spec, value, onChange, path, label, resolved } = props;
  const key = pathKey(path);
  const errors = ctx.errors[key];
  const hint = fieldHint(resolved);
  const row = (control: React.ReactNode) => (
    <FieldRow pathKey={key} label={label} hint={hint} errors={errors}>
      {control}
    </FieldRow>
  );

  switch (spec.kind) {
    case "hidden":
      return null;
    case "expr":
      return row(<ExprInput {...props} spec={spec} />);
    case "string":
      return row(
        <CommittedText
          label={label}
          value={typeof value === "string" ? value : ""}
          onCommit={(t) => onChange(t)}
        />,
      );
    case "number":
      return row(
        <CommittedNumber
          label={label}
          value={typeof value === "number" ? value : null}
          step={spec.integer ? 1 : "any"}
          onCommit={(n) => onChange(n)}
        />,
      );
    case "boolean":
      return (
        <div className="flex flex-col gap-1 pl-[6rem]" data-path={key}>
          <Checkbox isSelected={value === true} onChange={(on) => onChange(on)}>
            <span title={hint}>{label}</span>
          </Checkbox>
          <ErrorLines errors={errors} />
        </div>
      );
    case "enum":
      return row(
        <EnumChoice
          label={label}
          options={spec.options}
          titles={spec.titles}
          value={value === null || value === undefined ? "" : String(value)}
          onChange={onChange}
        />,
      );
    case "object":
      return <ObjectFields {...props} props={spec.props} />;
    case "union": {
      const tag = isRecord(value) ? String(value[spec.discriminator] ?? "") : "";
      const variant = spec.variants.find((v) => v.value === tag);
      const inner = variant ? fieldSpec(variant.schema, ctx.defs) : null;
      return (
        <GroupFrame pathKey={key} legend={label}>
          <FieldRow
            pathKey={pathKey([...path, spec.discriminator])}
            label={FORM_TEXTS.type}
            errors={ctx.errors[pathKey([...path, spec.discriminator])]}
          >
            <EnumChoice
              label={FORM_TEXTS.typeOf(label)}
              options={spec.variants.map((v) => v.value)}
              titles={Object.fromEntries(spec.variants.map((v) => [v.value, v.title]))}
              value={tag}
              onChange={(next) => onChange(switchVariant(spec, value, String(next), ctx.defs))}
            />
          </FieldRow>
          {inner?.kind === "object" ? (
            <ObjectFields {...props} root props={inner.props.filter((p) => p.name !== spec.discriminator)} />
          ) : null}
          <ErrorLines errors={errors} />
          {ctx.fieldExtra?.(key, value, onChange)}
        </GroupFrame>
      );
    }
    case "nullable": {
      const on = value !== null && value !== undefined;
      return (
        <div className="flex flex-col gap-2" data-path={key}>
          <div className="pl-[6rem]">
            <Checkbox
              isSelected={on}
              onChange={(checked) =>
                onChange(checked ? defaultValue(spec.inner, ctx.defs, props.name) : null)
              }
            >
              <span title={hint}>{label}</span>
            </Checkbox>
          </div>
          {on ? (
            <SchemaField
              schema={spec.inner}
              value={value}
              onChange={onChange}
              path={path}
              name={props.name}
              label={label}
            />
          ) : (
            <ErrorLines errors={errors} />
          )}
        </div>
      );
    }
    case "array": {
      const items = Array.isArray(value) ? value : [];
      return (
        <GroupFrame pathKey={key} legend={label}>
          {items.map((item, i) => {
            const itemLabel = FORM_TEXTS.item(label, i + 1);
            return (
              <div key={i} className="flex items-start gap-1">
                <div className="min-w-0 flex-1">
                  <SchemaField
                    schema={spec.item}
                    value={item}
                    onChange={(next) => onChange(items.map((v, j) => (j === i ? next : v)))}
                    path={[...path, i]}
                    label={itemLabel}
                  />
                </div>
                <Button
                  intent="ghost"
                  size="xs"
                  aria-label={FORM_TEXTS.remove(itemLabel)}
                  onPress={() => onChange(items.filter((_, j) => j !== i))}
                >
                  Remove
                </Button>
              </div>
            );
          })}
          <ErrorLines errors={errors} />
          <Button
            intent="outline"
            size="sm"
            onPress={() => onChange([...items, defaultValue(spec.item, ctx.defs)])}
          >
            {FORM_TEXTS.add(label)}
          </Button>
        </GroupFrame>
      );
    }
    case "tuple": {
      const items = Array.isArray(value) ? value : [];
      return (
        <GroupFrame pathKey={key} legend={label}>
          {spec.items.map((item, i) => (
            <SchemaField
              key={i}
              schema={item}
              value={items[i]}
              onChange={(next) => {
                const copy = spec.items.map((node, j) =>
                  j < items.length ? items[j] : defaultValue(node, ctx.defs),
                );
                copy[i] = next;
                onChange(copy);
              }}
              path={[...path, i]}
              label={FORM_TEXTS.item(label, i + 1)}
            />
          ))}
          <ErrorLines errors={errors} />
        </GroupFrame>
      );
    }
    case "selection":
      return row(
        <FormSelectionField
          spec={spec}
          value={value}
          onChange={onChange}
          onChangeWith={props.onChangeWith}
          pathKey={key}
          name={props.name ?? ""}
          label={label}
        />,
      );
    case "ref_id":
      return row(<RefInput {...props} spec={spec} />);
    case "json":
      return row(<JsonText label={label} value={value} onCommit={onChange} />);
  }
}

function ExprInput({
  spec,
  value,
  onChange,
  label,
  path,
}: KindProps & { spec: Extract<FieldSpec, { kind: "expr" }> }) {
  const ctx = useFormContext();
  const text = typeof value === "string" ? value : "";
  const [draft, setDraft] = useState(text);
  const [seen, setSeen] = useState(text);
  if (seen !== text) {
    setSeen(text);
    setDraft(text);
  }
  const preview = previewExpression(draft, spec.exprKind, ctx.scope, spec.variables, spec.implicit);
  // Once the field's errors say why the text does not evaluate, the preview line would repeat it.
  const repeated =
    preview.bad && (ctx.errors[pathKey(path)] ?? []).some((error) => error.message === preview.preview);
  return (
    <>
      <CommittedText
        label={label}
        value={text}
        spellCheck={false}
        invalid={preview.bad}
        onDraft={setDraft}
        onCommit={(t) => onChange(t)}
      />
      {repeated ? null : (
        <div
          className={"zorvi-caption " + (preview.bad ? "text-danger" : "text-fg-subtle")}
          data-preview={preview.bad ? "bad" : "good"}
        >
          {preview.preview}
        </div>
      )}
    </>
  );
}

function EnumChoice({
  label,
  options,
  titles,
  value,
  onChange,
}: {
  label: string;
  options: string[];
  titles: Record<string, string>;
  value: string;
  onChange: (value: unknown) => void;
}) {
  if (options.length <= SEGMENTS_UP_TO)
    return (
      <SegmentedChoice
        aria-label={label}
        className="max-w-full flex-wrap"
        selectedKeys={options.includes(value) ? [toKey(value)] : []}
        onSelectionChange={(keys) => {
          const [first] = [...keys];
          if (first !== undefined) onChange(fromKey(String(first)));
        }}
      >
        {options.map((option) => (
          <Segment key={toKey(option)} id={toKey(option)} size={options.length > 3 ? "xs" : "sm"}>
            {enumTitle(option, titles)}
          </Segment>
        ))}
      </SegmentedChoice>
    );
  return (
    <Select
      aria-label={label}
      size="sm"
      selectedKey={options.includes(value) ? toKey(value) : null}
      onSelectionChange={(k) => k !== null && onChange(fromKey(String(k)))}
    >
      {options.map((option) => (
        <ListItem key={toKey(option)} id={toKey(option)} textValue={enumTitle(option, titles)}>
          {enumTitle(option, titles)}
        </ListItem>
      ))}
    </Select>
  );
}

function ObjectFields(props: KindProps & { props: ObjectProp[] }) {
  const ctx = useFormContext();
  const { value, onChange, path, label, root } = props;
  const record = isRecord(value) ? value : {};
  const key = pathKey(path);
  const setProp = (name: string, next: unknown, extra: Rec = {}) => {
    const out: Rec = { ...record };
    if (next === undefined) delete out[name];
    else out[name] = next;
    for (const [k, v] of Object.entries(extra)) if (!isForbiddenSegment(k)) out[k] = v;
    onChange(out);
  };
  const fields = props.props
    .filter((p) => !hiddenBy(resolveRef(p.schema, ctx.defs), record))
    .map((p) => (
      <SchemaField
        key={p.name}
        schema={p.schema}
        value={Object.hasOwn(record, p.name) ? record[p.name] : undefined}
        onChange={(next) => setProp(p.name, next)}
        onChangeWith={(next, extra) => setProp(p.name, next, extra)}
        path={[...path, p.name]}
        name={p.name}
      />
    ));
  if (root) return <div className="flex flex-col gap-2">{fields}</div>;
  return (
    <GroupFrame pathKey={key} legend={label}>
      {fields}
      <ErrorLines errors={ctx.errors[key]} />
      {ctx.fieldExtra?.(key, value, onChange)}
    </GroupFrame>
  );
}

function RefInput({
  spec,
  value,
  onChange,
  label,
}: KindProps & { spec: Extract<FieldSpec, { kind: "ref_id" }> }) {
  const ctx = useFormContext();
  const candidates = spec.refType === "sketch_entity" ? [] : ctx.refCandidates(spec.refType);
  if (spec.multiple && spec.refType !== "sketch_entity") {
    const chosen = new Set(
      Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [],
    );
    if (candidates.length === 0)
      return <span className="zorvi-caption text-fg-subtle">{FORM_TEXTS.noCandidates}</span>;
    return (
      <div className="flex flex-col gap-1" aria-label={label} role="group">
        {candidates.map((c) => (
          <Checkbox
            key={c.id}
            isSelected={chosen.has(c.id)}
            onChange={(on) => {
              const next = new Set(chosen);
              if (on) next.add(c.id);
              else next.delete(c.id);
              onChange(candidates.filter((x) => next.has(x.id)).map((x) => x.id));
            }}
          >
            {c.name}
          </Checkbox>
        ))}
      </div>
    );
  }
  if (spec.multiple || candidates.length === 0)
    return (
      <CommittedText
        label={label}
        value={Array.isArray(value) ? value.join(", ") : typeof value === "string" ? value : ""}
        onCommit={(t) =>
          onChange(
            spec.multiple
              ? t
                  .split(",")
                  .map((s) => s.trim())
                  .filter((s) => s !== "")
              : t,
          )
        }
      />
    );
  return (
    <Select
      aria-label={label}
      size="sm"
      placeholder={FORM_TEXTS.choose}
      selectedKey={typeof value === "string" && value !== "" ? value : null}
      onSelectionChange={(k) => k !== null && onChange(String(k))}
    >
      {candidates.map((c) => (
        <ListItem key={c.id} id={c.id} textValue={c.name}>
          {c.name}
        </ListItem>
      ))}
    </Select>
  );
}
