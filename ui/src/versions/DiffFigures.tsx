// The visual diff's figures: volumes added and removed, faces changed.
import { DescriptionList } from "../ui/Display";
import { NoteBanner, Spinner } from "../ui/Feedback";
import type { DiffState } from "../assistant/assistantStore";
import { diffFigures } from "./versionRules";

export function DiffFigures({ diff }: { diff: DiffState }) {
  if (diff.error) return <NoteBanner intent="danger">{diff.error}</NoteBanner>;
  if (diff.loading && !diff.result) return <Spinner size={16} label="Comparing" />;
  return <DescriptionList items={diffFigures(diff.result).map((f) => [f.label, f.value])} />;
}
