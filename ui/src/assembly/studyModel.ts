// A motion study: drivers over its duration, the dynamics, run live and played
// back; exported as values, frames or pictures.
import { rpc } from "../backend";
import { freshStudy, studyExportNote, studyFrom, studyRecord, type StudyDraft } from "./motionRecords";
import type { Clock } from "./playback";
import { ask, type PanelDeps } from "./recordPanel";
import { TimelineModel, type SaveBytes, type TimelineExtra } from "./timelineModel";

export interface StudyExtra {
  reactions: boolean;
}

/** Picture exports are kept to this many frames. */
export const PNG_FRAMES = 60;

export class StudyModel extends TimelineModel<StudyDraft, StudyExtra> {
  constructor(deps: PanelDeps, clock: Clock, saveBytes: SaveBytes) {
    const extra: TimelineExtra & StudyExtra = {
      time: 0,
      playing: false,
      format: "csv",
      exporting: false,
      note: null,
      reactions: false,
    };
    super(
      deps,
      {
        list: "motion_studies",
        prefix: "motion_study",
        field: "study",
        idField: "study_id",
        fresh: freshStudy,
        from: studyFrom,
        record: studyRecord,
      },
      extra,
      clock,
      saveBytes,
    );
  }

  protected run(draft: StudyDraft) {
    return ask(this.deps, rpc.motion.run, { study: studyRecord(draft) });
  }

  exportStudy(): Promise<string | null> {
    const { draft, format, reactions } = this.state();
    const png = format === "png";
    const params: Record<string, unknown> = {
      study: studyRecord(draft),
      format,
      reactions: png ? false : reactions,
      ...(png ? { frames: Math.min(draft.frames, PNG_FRAMES), render: { width: 640, height: 480 } } : {}),
    };
    return this.exportWith(rpc.motion.export, params, (file, answer) =>
      studyExportNote(file, typeof answer.frames === "number" ? answer.frames : 0),
    );
  }
}
