// The Solution tab's contact solution: formulation, stiffness, sliding, stabilization
// and the contact iteration.

import { Section, useSettings } from "../settingFields";
import { hasContact } from "../studyChecks";
import { effectiveValue } from "../studyDraft";
import { SOLUTION_TEXTS, spec, select, isQuasiStatic } from "./solutionFields";

export function ContactSection() {
  const contact = useSettings((s) => hasContact(s.draft));
  const quasi = useSettings((s) => isQuasiStatic(s.draft));
  const stabilize = useSettings((s) => effectiveValue(s.root, s.draft, "solver.contact.stabilize"));
  const augmented = useSettings(
    (s) => effectiveValue(s.root, s.draft, "connections.formulation") === "augmented_lagrange",
  );
  const large = useSettings((s) => effectiveValue(s.root, s.draft, "connections.sliding") === "large");
  const stabilized = stabilize === "auto" || stabilize === "factor";
  const settings = [
    ...(contact
      ? [
          select("connections.formulation", "Formulation", [
            ["penalty", "Penalty"],
            ["augmented_lagrange", "Augmented Lagrange"],
          ]),
        ]
      : []),
    spec("connections.penalty", "Stiffness", { unit: "× E / h" }),
    ...(contact
      ? [
          select("connections.sliding", "Sliding", [
            ["small", "Small"],
            ["large", "Large"],
          ]),
          select(
            "solver.contact.stabilize",
            "Stabilization",
            [
              ["off", "Off"],
              ["auto", "Auto"],
              ["factor", "Factor"],
            ],
            { unset: "off" },
          ),
          ...(stabilize === "factor"
            ? [
                spec("solver.contact.stabilize_factor", "Factor", {
                  placeholder: "auto · " + (quasi ? "1e-9" : "1e-8"),
                }),
              ]
            : []),
          spec("solver.contact.max_iter", "Contact iterations"),
          spec("solver.contact.changes_fraction", "Settled"),
          spec("solver.contact.force_tol", "Force tolerance"),
        ]
      : []),
  ];
  const advanced = contact
    ? [
        spec("solver.contact.hysteresis", "Hysteresis"),
        spec("solver.contact.freeze_after", "Freeze after"),
        spec("solver.contact.changes_count", "Changes"),
        spec("solver.contact.predict", "Predict", { kind: "check" }),
        ...(augmented ? [spec("solver.contact.augment_tol", "Augmentation")] : []),
        spec("solver.contact.stabilization", "Node spring"),
        spec("solver.contact.slip_spring", "Slip spring"),
        ...(large ? [spec("solver.contact.rematch", "Rematch")] : []),
        ...(stabilized
          ? [
              spec("solver.contact.stabilize_end", "Stabilization end"),
              spec("solver.contact.stabilize_warn", "Stabilization warning"),
            ]
          : []),
      ]
    : [];
  return <Section id="contact" title={SOLUTION_TEXTS.contact} settings={settings} advanced={advanced} />;
}
