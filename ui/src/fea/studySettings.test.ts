import { describe, expect, it } from "vitest";
import { opsSchema } from "../schema/opsSchema";
import { flowSummary, fluidMeshSummary, reynoldsText } from "./flow";
import { placeholderNumber, settingMeta } from "./settingMeta";
import { shellCommand } from "./solvers";
import { solutionSummary } from "./solutionSummary";
import { CHECK_TEXTS, firstErrorText, isNonlinear, NO_FACTS, settingErrors } from "./studyChecks";
import {
  currentProfile,
  effectiveValue,
  isModified,
  newDraft,
  NOTHING,
  shownDefault,
  withProfile,
  withSetting,
  type StudyDraft,
} from "./studyDraft";

const defs = opsSchema.$defs;

const draftWith = (settings: Record<string, unknown>, base: Partial<StudyDraft> = {}): StudyDraft =>
  Object.entries(settings).reduce((d, [key, value]) => withSetting(d, key, value), {
    ...newDraft(),
    ...base,
  });

describe("setting metadata", () => {
  it("reads descriptions, defaults and bounds through references and nullable records", () => {
    expect(settingMeta(defs, "solver.steps.initial")).toMatchObject({
      integer: false,
      exclusiveMinimum: 0,
      maximum: 1,
      default: null,
    });
    expect(settingMeta(defs, "solver.nonlinear.max_iter")).toMatchObject({
      integer: true,
      default: 50,
      minimum: 1,
    });
    expect(settingMeta(defs, "cfd.turbulence").options).toEqual(["sst", "sa", "laminar"]);
    expect(settingMeta(defs, "solver.output.increments").options).toEqual(["none", "all"]);
    expect(settingMeta(defs, "solver.nope")).toEqual({ description: "", integer: false, options: [] });
  });

  it.each<[unknown, string]>([
    [1e-8, "1e-8"],
    [0.001, "0.001"],
    [25, "25"],
    [1e5, "1e+5"],
    [1 / 3, "0.333333"],
    [null, "none"],
  ])("shows the default %s as %s", (value, text) => {
    expect(placeholderNumber(value)).toBe(text);
  });
});

describe("draft", () => {
  it("deletes a key and the sub-records it leaves empty, below the top level", () => {
    const draft = draftWith({ "solver.steps.initial": 0.1 });
    expect(draft.solver).toEqual({ reference_temperature: 20, steps: { initial: 0.1 } });
    const cleared = withSetting(draft, "solver.steps.initial", NOTHING);
    expect(cleared.solver).toEqual({ reference_temperature: 20 });
    expect(withSetting(newDraft(), "cfd.speed", NOTHING).cfd).toEqual({});
  });

  it("keeps 50 Newton iterations of a plastic study unmodified, at the context's 25", () => {
    const plastic = draftWith({ "solver.plasticity": true, "solver.nonlinear.max_iter": 50 });
    expect(isModified(defs, plastic, "solver.nonlinear.max_iter")).toBe(false);
    expect(shownDefault(defs, plastic, "solver.nonlinear.max_iter")).toBe(25);
    expect(effectiveValue(defs, plastic, "solver.nonlinear.max_iter")).toBe(25);
    const forty = withSetting(plastic, "solver.nonlinear.max_iter", 40);
    expect(effectiveValue(defs, forty, "solver.nonlinear.max_iter")).toBe(40);
    const quasi = draftWith({ "solver.transient.mode": "quasi_static" }, { analysis: "transient" });
    expect(effectiveValue(defs, quasi, "solver.contact.stabilize_factor")).toBe(1e-9);
  });

  it("knows the profile from the settings: Robust, then Growth 1.5 is Custom, 1.25 Robust again", () => {
    const robust = withProfile(newDraft(), "robust");
    expect(currentProfile(defs, robust)).toBe("robust");
    const custom = withSetting(robust, "solver.steps.growth", 1.5);
    expect(currentProfile(defs, custom)).toBe("custom");
    expect(currentProfile(defs, withSetting(custom, "solver.steps.growth", 1.25))).toBe("robust");
    expect(currentProfile(defs, withProfile(robust, "auto"))).toBe("auto");
    expect(withProfile(robust, "auto").solver).toEqual({ reference_temperature: 20 });
  });

  it("leaves the time steps of a transient study out of its profiles", () => {
    const transient = withProfile(newDraft({ analysis: "transient" }), "fast");
    expect(transient.solver.steps).toBeUndefined();
    expect(currentProfile(defs, withSetting(transient, "solver.steps.initial", 0.01))).toBe("fast");
  });
});

describe("checks", () => {
  it.each<[string, Record<string, unknown>, [string, string] | null]>([
    ["the smallest increment as the first", { "solver.steps.initial": 0.001 }, null],
    [
      "a first increment below the smallest",
      { "solver.steps.initial": 0.0009 },
      ["solver.steps.initial", CHECK_TEXTS.firstOutside],
    ],
    [
      "both a first increment and a count",
      { "solver.steps.initial": 0.1, "solver.steps.count": 10 },
      ["solver.steps.count", CHECK_TEXTS.initialOrCount],
    ],
    [
      "a count beyond the smallest increment",
      { "solver.steps.count": 2000 },
      ["solver.steps.count", CHECK_TEXTS.firstOutside],
    ],
    [
      "a smallest above the largest",
      { "solver.steps.min": 0.5, "solver.steps.max": 0.25 },
      ["solver.steps.min", CHECK_TEXTS.minAboveMax],
    ],
    [
      "a fractional count of iterations",
      { "solver.nonlinear.max_iter": 2.5 },
      ["solver.nonlinear.max_iter", "a whole number"],
    ],
    ["a growth below 1", { "solver.steps.growth": 0.5 }, ["solver.steps.growth", "at least 1"]],
    ["a zero penalty", { "connections.penalty": 0 }, ["connections.penalty", "more than 0"]],
    ["no linear tolerance", { "solver.linear.rel_tol": 0 }, ["solver.linear.rel_tol", CHECK_TEXTS.tolerance]],
  ])("%s", (_, settings, expected) => {
    const errors = settingErrors(defs, draftWith(settings));
    expect(errors.size === 0 ? null : [...errors][0]).toEqual(expected);
  });

  it("names the first problem on the OK button", () => {
    const errors = settingErrors(defs, draftWith({ "solver.steps.initial": 0.0009 }));
    expect(firstErrorText(errors, "static")).toBe(
      "Fix solver.steps.initial (Solution tab): between the smallest and the largest increment",
    );
  });

  it.each<[string, Partial<StudyDraft>, Record<string, unknown>, boolean]>([
    ["a linear static study", {}, {}, false],
    ["a plastic static study", {}, { "solver.plasticity": true }, true],
    ["bonded ties", {}, { "connections.mode": "tie" }, false],
    ["a frictional pair", {}, { "connections.mode": "tie", "connections.pairs": [{ a: [], b: [] }] }, true],
    ["a thermal study", { analysis: "thermal" }, { "solver.plasticity": true }, false],
    ["a transient study", { analysis: "transient" }, {}, true],
    ["a modal study", { analysis: "modal" }, {}, false],
    ["a prestressed modal study", { analysis: "modal" }, { "solver.prestress": true }, true],
  ])("decides whether %s is nonlinear", (_, base, settings, nonlinear) => {
    expect(isNonlinear(draftWith(settings, base), NO_FACTS)).toBe(nonlinear);
  });
});

describe("summaries", () => {
  it("describes a plastic static solve with contact", () => {
    const draft = draftWith({
      "solver.plasticity": true,
      "connections.mode": "contact",
      "solver.load_steps": 4,
    });
    expect(solutionSummary(defs, draft, { nonlinear: true })).toBe(
      "Increments from 25 %, halving on failure (6 times at most); Newton: up to 25 iterations to 1e-4 of the forces; " +
        "contact settles at ≤0.2 % state changes; linear solver auto (direct when its factor fits).",
    );
  });

  it("names eigen and linear solvers", () => {
    const modal = draftWith(
      { "solver.linear.method": "iterative", "solver.eigen.method": "lobpcg" },
      { analysis: "modal" },
    );
    expect(solutionSummary(defs, modal, { nonlinear: false })).toBe("6 modes (LOBPCG); CG + AMG to 1e-8.");
    expect(
      solutionSummary(defs, newDraft(), { nonlinear: false, lastRun: { solver: "MUMPS", dofs: 123_456 } }),
    ).toBe("MUMPS solver (auto: 123 k unknowns).");
  });

  it("describes the flow and its Reynolds number", () => {
    expect(flowSummary({ fluid: "air", speed: 15 })).toBe("Air at 15 m/s along +X, k-ω SST, wall functions");
    expect(reynoldsText({ speed: 15 }, 1)).toBe("1.0e6");
    expect(reynoldsText({ speed: 0.01 }, 0.1)).toBe("66");
    expect(
      flowSummary({ fluid: "water", turbulence: "laminar", direction: [0, -1, 0], ground: "symmetry" }),
    ).toBe("Water at 15 m/s along -Y, Laminar, half model on a symmetry plane");
    expect(fluidMeshSummary({ surface_size: 4, layers: -1 })).toBe("surface 4 mm, far auto, no prism layers");
  });

  it("quotes build commands for a POSIX shell", () => {
    expect(shellCommand(["echo", "a b", "$(x)", "it's"])).toBe("echo 'a b' '$(x)' 'it'\\''s'");
    expect(shellCommand(["cmake", "-DCMAKE_BUILD_TYPE=Release", "--build", "build/x", ""])).toBe(
      "cmake -DCMAKE_BUILD_TYPE=Release --build build/x ''",
    );
  });
});
