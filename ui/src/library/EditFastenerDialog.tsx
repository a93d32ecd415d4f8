// Edit Fastener: resize the stack an occurrence inserted. Nothing is asked of
// the backend until size or length differ from the part's; the resize is
// dry-run, previewed, and applied by OK only when it matches the choices.

import { rpc } from "../backend";
import { useEffect, useState } from "react";
import { errorText } from "../base/errors";
import { asRecord } from "../base/json";
import { currentSession, sessionCall, type Op } from "../session";
import { requestKey, useLatestRequest } from "../session/latestRequest";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { ErrorAlert } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, Labelled } from "../ui/plainFields";
import {
  EDIT_FASTENER_TEXTS,
  fastenerPart,
  offersParams,
  resizeParams,
  type FastenerPart,
} from "./fastenerEdit";
import { DRY_RUN_MS, readFamilies, rejectionText } from "./standardParts";

const closeDialog = () => mainState().openDialog(null);

export function EditFastenerDialog({ path }: { path: string }) {
  const doc = useMainStore((s) => s.document);
  const [part] = useState(() => fastenerPart(doc, path));
  return (
    <FloatingPanel
      title={EDIT_FASTENER_TEXTS.title}
      layoutKey={EDIT_FASTENER_TEXTS.layoutKey}
      onClose={closeDialog}
      closeLabel="Close edit fastener"
      testId="edit-fastener"
      className="w-[340px]"
    >
      {"error" in part ? <ErrorAlert>{part.error}</ErrorAlert> : <Resize path={path} part={part} />}
    </FloatingPanel>
  );
}

function Resize({ path, part }: { path: string; part: FastenerPart }) {
  const docId = useMainStore((s) => s.docId);
  const previewPending = useMainStore((s) => s.preview.pending);
  const [size, setSize] = useState(part.size);
  const [length, setLength] = useState(part.length);
  const [allInstances, setAllInstances] = useState(true);
  const [holes, setHoles] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [applying, setApplying] = useState(false);

  const offers = useLatestRequest(
    requestKey(rpc.library.search, offersParams(part)),
    async () => readFamilies(await sessionCall(rpc.library.search, offersParams(part)))[0] ?? null,
    0,
  );
  const family = offers.status === "done" ? offers.answer : null;
  const params = docId ? resizeParams(docId, path, part, { size, length, allInstances, holes }) : null;
  const key = params ? requestKey(rpc.fastener.resize, params) : null;
  const planned = useLatestRequest<Op | null>(
    key,
    async () => {
      const op = asRecord(await sessionCall(rpc.fastener.resize, params!)).op;
      return op && typeof op === "object" ? (op as Op) : null;
    },
    DRY_RUN_MS,
  );
  const op = planned.status === "done" ? planned.answer : null;
  const opKey = op ? JSON.stringify(op) : null;
  useEffect(() => {
    const session = currentSession();
    if (!session) return;
    if (opKey) void session.preview(JSON.parse(opKey) as Op);
    else session.stalePreview();
  }, [opKey]);
  useEffect(() => () => currentSession()?.clearPreview(), []);

  const apply = async () => {
    const session = currentSession();
    if (!session || !op) return;
    setApplying(true);
    try {
      const result = await session.apply(op);
      if (result.ok) {
        if (typeof result.revision === "number") session.commitPreview(result.revision);
        closeDialog();
      } else setError(rejectionText(result.errors as { message?: string }[] | undefined));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setApplying(false);
    }
  };

  const sizes = family?.sizes.length ? family.sizes : [part.size];
  const lengths = family?.lengths.length ? family.lengths : part.length !== null ? [part.length] : [];
  const shownError =
    error ??
    (planned.status === "failed"
      ? errorText(planned.error)
      : offers.status === "failed"
        ? errorText(offers.error)
        : null);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex gap-2">
        <Labelled label={EDIT_FASTENER_TEXTS.size}>
          <Choice
            label={EDIT_FASTENER_TEXTS.size}
            value={size}
            options={sizes.map((s) => [s, s] as const)}
            onChange={setSize}
          />
        </Labelled>
        {part.length !== null ? (
          <Labelled label={EDIT_FASTENER_TEXTS.length}>
            <Choice
              label={EDIT_FASTENER_TEXTS.length}
              value={String(length ?? "")}
              options={lengths.map((n) => [String(n), n + " mm"] as const)}
              onChange={(n) => setLength(Number(n))}
            />
          </Labelled>
        ) : null}
      </div>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">{EDIT_FASTENER_TEXTS.applyTo}</legend>
        <Checkbox isSelected={allInstances} onChange={setAllInstances}>
          {EDIT_FASTENER_TEXTS.everyStack}
        </Checkbox>
        <Checkbox isSelected={holes} onChange={setHoles}>
          {EDIT_FASTENER_TEXTS.holesToo}
        </Checkbox>
      </fieldset>
      {shownError ? <ErrorAlert>{shownError}</ErrorAlert> : null}
      <div className="flex justify-end gap-2">
        <Button size="sm" intent="ghost" onPress={closeDialog}>
          {EDIT_FASTENER_TEXTS.cancel}
        </Button>
        <Button
          size="sm"
          intent="primary"
          isDisabled={applying || previewPending || op === null}
          onPress={() => void apply()}
        >
          {EDIT_FASTENER_TEXTS.ok}
        </Button>
      </div>
    </div>
  );
}
