// The Solution tab's profile: the preset that fills step control, Newton and contact
// settings, and the solution summary below it.

import { useState } from "react";
import { ListItem, Select } from "../../ui/Choice";
import { Line, Section, useSettings } from "../settingFields";
import { linearRun, solutionSummary } from "../solutionSummary";
import { CUSTOM_PROFILE, currentProfile, PROFILES, withProfile, type ProfileId } from "../studyDraft";
import { useStudyInfo } from "../studyInfo";
import { SOLUTION_TEXTS, useNonlinear } from "./solutionFields";

function SolutionSummaryText() {
  const nonlinear = useNonlinear();
  const { job } = useStudyInfo();
  const summary = useSettings((s) =>
    solutionSummary(s.root, s.draft, { nonlinear, lastRun: linearRun(job) }),
  );
  return (
    <p className="zorvi-caption text-fg" data-testid="fea-solution-summary">
      {summary}
    </p>
  );
}

function ProfileChoice() {
  const profile = useSettings((s) => currentProfile(s.root, s.draft));
  const update = useSettings((s) => s.update);
  // "Custom" changes only what is shown, until the settings change.
  const [custom, setCustom] = useState<string | null>(null);
  const shown = custom !== null && custom === profile ? "custom" : profile;
  return (
    <Line label={SOLUTION_TEXTS.profile} hint={SOLUTION_TEXTS.profileHint}>
      <Select
        aria-label={SOLUTION_TEXTS.profile}
        size="sm"
        selectedKey={shown}
        onSelectionChange={(choice) => {
          if (choice === CUSTOM_PROFILE.id) return setCustom(profile);
          setCustom(null);
          update((draft) => withProfile(draft, choice as ProfileId));
        }}
      >
        {[...PROFILES, CUSTOM_PROFILE].map((p) => (
          <ListItem key={p.id} id={p.id} textValue={p.label}>
            <span title={p.hint}>{p.label}</span>
          </ListItem>
        ))}
      </Select>
    </Line>
  );
}

export function ProfileSection() {
  return (
    <Section id="profile" title={SOLUTION_TEXTS.profile}>
      <ProfileChoice />
      <p className="zorvi-caption text-fg-subtle">{SOLUTION_TEXTS.profileHint}</p>
      <SolutionSummaryText />
    </Section>
  );
}
