// The recovery offer: an alert that only an answer closes.
import { Button } from "../ui/Button";
import { ModalDialog } from "../ui/Dialog";
import { answerRecovery, RECOVERY_TEXTS, useRecoveryStore } from "./recovery";

export function RecoveryDialog() {
  const offer = useRecoveryStore((s) => s.offer);
  const busy = useRecoveryStore((s) => s.busy);
  const records = offer?.records ?? [];
  return (
    <ModalDialog
      alert
      isOpen={offer !== null}
      title={RECOVERY_TEXTS.title(records.length)}
      size="lg"
      testId="recovery-dialog"
      footer={
        <>
          <Button intent="outline" isDisabled={busy} onPress={() => void answerRecovery("discard")}>
            {RECOVERY_TEXTS.discard}
          </Button>
          <Button isDisabled={busy} onPress={() => void answerRecovery("recover")}>
            {RECOVERY_TEXTS.recover}
          </Button>
        </>
      }
    >
      <p>{RECOVERY_TEXTS.body}</p>
      <ul className="mt-3 flex flex-col gap-2">
        {records.map((record) => (
          <li key={record.doc_id} className="flex flex-col">
            <span className="zorvi-label text-fg">{record.title || RECOVERY_TEXTS.untitled}</span>
            <span className="zorvi-caption text-fg-subtle">
              {record.file_path ?? RECOVERY_TEXTS.neverSaved}
            </span>
          </li>
        ))}
      </ul>
    </ModalDialog>
  );
}
