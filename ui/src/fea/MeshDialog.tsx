// The mesh dialog: edits a copy of a study's mesh settings (sizes, grading,
// order, local and per-body refinement, automatic refinement, convergence
// passes) and shows the last mesh's figures. OK saves; "Save and generate"
// saves, shows the mesh view and meshes the study.

import { useState } from "react";
import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import type { TopoRef } from "../schema";
import { mainState } from "../store";
import { Button } from "../ui/Button";
import { Checkbox, ListItem, Select, Switch } from "../ui/Choice";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Label } from "../ui/Field";
import { CancelOkButtons, Choose, NumField, TargetsField, useStudyBodies } from "./editFields";
import { meshStudy, updateStudy } from "./feaApi";
import { feaState, useFeaStore, type FeaDialog } from "./feaStore";
import { jobShown } from "./jobs";
import { storedStudy } from "./study";

type Rec = Record<string, unknown>;

export const MESH_DIALOG_TEST_ID = "fea-mesh-dialog";
export const MESH_DIALOG_KEY = "fea.mesh";

export const MESH_TEXTS = {
  title: "Mesh settings",
  sizeHint: "largest element edge; empty: about a 20th of the model",
  gradingHint: "how fast element sizes may grow (0.1 slow .. 1 fast)",
  curvedHint: "elements follow curved faces",
  autoHint: "refine the faces of contact / tie pairs and around bolts (shank, holes, threads)",
  refinement: (size: unknown, n: number) => size + " mm on " + n + (n === 1 ? " entity" : " entities"),
  bodySize: (size: unknown, labels: string) => size + " mm on " + labels,
  poor: (n: number) => n + " poorly shaped elements: refine the mesh where the quality map is red.",
  saveAndGenerate: "Save and generate",
} as const;

export const MESH_DEFAULTS = { order: 2, curved: true, grading: 0.3 } as const;
export const ADAPTIVE_START = { method: "adaptive", max_passes: 4, tolerance: 2, threshold: 0.5 } as const;

/** The dialog's copy of the study's mesh, with the defaults filled in. */
export function meshCopy(stored: unknown): Rec {
  return { ...MESH_DEFAULTS, ...structuredClone(asRecord(stored)) };
}

/** Automatic refinement is kept only while contacts or bolts are on. */
export function withAutoRefine(
  mesh: Rec,
  change: Partial<{ contacts: boolean; bolts: boolean; factor: number }>,
): Rec {
  const auto = { contacts: false, bolts: false, factor: 0.5, ...asRecord(mesh.auto_refine), ...change };
  return { ...mesh, auto_refine: auto.contacts || auto.bolts ? auto : null };
}

/** The mesh as saved: a size that is not positive is automatic. */
export function meshToSave(mesh: Rec): Rec {
  return { ...mesh, size: isFiniteNumber(mesh.size) && mesh.size > 0 ? mesh.size : null };
}

const ORDERS = [
  { id: "1", label: "Linear" },
  { id: "2", label: "Quadratic" },
  { id: "3", label: "Cubic" },
] as const;

function LastMesh({ studyId }: { studyId: string }) {
  const job = useFeaStore((s) => jobShown(s, studyId, "mesh") ?? jobShown(s, studyId, "solve"));
  const mesh = asRecord(job?.mesh);
  const quality = asRecord(mesh.quality);
  if (!isFiniteNumber(quality.min) && !isFiniteNumber(quality.mean)) return null;
  const fixed = (v: unknown) => (isFiniteNumber(v) ? v.toFixed(2) : "-");
  return (
    <section aria-label="Last mesh" className="flex flex-col gap-0.5">
      <Label>Last mesh</Label>
      <span className="zorvi-caption">
        {(mesh.nodes ?? "-") +
          " nodes, " +
          (mesh.elements ?? "-") +
          " elements, order " +
          (mesh.order ?? "-")}
      </span>
      <span className="zorvi-caption">
        {"Quality min / mean " + fixed(quality.min) + " / " + fixed(quality.mean)}
      </span>
      {isFiniteNumber(quality.bad) && quality.bad > 0 ? (
        <span className="zorvi-caption text-warn">{MESH_TEXTS.poor(quality.bad)}</span>
      ) : null}
    </section>
  );
}

export function MeshDialog({ request }: { request: Extract<FeaDialog, { kind: "mesh" }> }) {
  const [mesh, setMesh] = useState<Rec>(() =>
    meshCopy(storedStudy(mainState().document, request.studyId)?.mesh),
  );
  const [where, setWhere] = useState<TopoRef[]>([]);
  const [whereSize, setWhereSize] = useState<number | null>(null);
  const [body, setBody] = useState<string | null>(null);
  const [bodySize, setBodySize] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const bodies = useStudyBodies(request.studyId);
  const refinements = asList(mesh.refinements).filter(isRecord);
  const bodySizes = asList(mesh.body_sizes).filter(isRecord);
  const auto = isRecord(mesh.auto_refine) ? mesh.auto_refine : null;
  const adaptive = isRecord(mesh.adaptive) ? mesh.adaptive : null;
  const set = (change: Rec) => setMesh({ ...mesh, ...change });
  const labelOf = (id: unknown) => bodies.find((b) => b.id === id)?.label ?? String(id);
  const close = () => feaState().openDialog(null);
  const save = async (generate: boolean) => {
    setBusy(true);
    const saved = await updateStudy(request.studyId, { mesh: meshToSave(mesh) });
    setBusy(false);
    if (!saved) return;
    close();
    if (generate) {
      feaState().set({ view: "mesh" });
      void meshStudy(request.studyId);
    }
  };
  return (
    <FloatingPanel
      title={MESH_TEXTS.title}
      layoutKey={MESH_DIALOG_KEY}
      testId={MESH_DIALOG_TEST_ID}
      mode="edit"
      className="w-[380px]"
      onClose={close}
      closeLabel="Close"
      footer={
        <CancelOkButtons onCancel={close} okDisabled={busy} onOk={() => void save(false)}>
          <Button intent="outline" size="sm" isDisabled={busy} onPress={() => void save(true)}>
            {MESH_TEXTS.saveAndGenerate}
          </Button>
        </CancelOkButtons>
      }
    >
      <div className="flex flex-col gap-2">
        <NumField
          label="Size"
          suffix="mm"
          description={MESH_TEXTS.sizeHint}
          value={mesh.size}
          onChange={(size) => set({ size })}
        />
        <NumField
          label="Min size"
          suffix="mm"
          placeholder="none"
          value={mesh.min_size}
          onChange={(min_size) => set({ min_size })}
        />
        <NumField
          label="Grading"
          min={0.05}
          max={1}
          step={0.05}
          description={MESH_TEXTS.gradingHint}
          value={mesh.grading}
          onChange={(grading) => set({ grading: grading ?? MESH_DEFAULTS.grading })}
        />
        <Choose
          label="Order"
          value={String(mesh.order ?? 2) as "1" | "2" | "3"}
          options={ORDERS}
          onChange={(o) => set({ order: Number(o) })}
        />
        <Checkbox isSelected={mesh.curved !== false} onChange={(curved) => set({ curved })}>
          Curved <span className="text-fg-subtle">{MESH_TEXTS.curvedHint}</span>
        </Checkbox>

        <section aria-label="Local refinement" className="flex flex-col gap-1">
          <Label>Local refinement</Label>
          {refinements.map((r, i) => (
            <div key={i} className="flex items-center gap-1">
              <span className="zorvi-caption flex-1">
                {MESH_TEXTS.refinement(r.size, asList(r.targets).length)}
              </span>
              <Button
                intent="ghost"
                size="xs"
                onPress={() => set({ refinements: refinements.filter((_, j) => j !== i) })}
              >
                Remove refinement
              </Button>
            </div>
          ))}
          <TargetsField
            id="fea-mesh:where"
            label="Where"
            what="faces, edges or vertices"
            on="geometry"
            value={where}
            onChange={setWhere}
          />
          <div className="flex items-end gap-1">
            <NumField label="Refinement size" suffix="mm" value={whereSize} onChange={setWhereSize} />
            <Button
              size="sm"
              isDisabled={where.length === 0 || !(isFiniteNumber(whereSize) && whereSize > 0)}
              onPress={() => {
                set({ refinements: [...refinements, { targets: where, size: whereSize }] });
                setWhere([]);
                setWhereSize(null);
              }}
            >
              Add
            </Button>
          </div>
        </section>

        <section aria-label="Per body" className="flex flex-col gap-1">
          <Label>Per body</Label>
          {bodySizes.map((b, i) => (
            <div key={i} className="flex items-center gap-1">
              <span className="zorvi-caption flex-1">
                {MESH_TEXTS.bodySize(b.size, asList(b.bodies).map(labelOf).join(", "))}
              </span>
              <Button
                intent="ghost"
                size="xs"
                onPress={() => set({ body_sizes: bodySizes.filter((_, j) => j !== i) })}
              >
                Remove body size
              </Button>
            </div>
          ))}
          <div className="flex items-end gap-1">
            <Select
              label="Body"
              size="sm"
              selectedKey={body}
              onSelectionChange={(key) => setBody(String(key))}
              className="flex-1"
            >
              {bodies.map((b) => (
                <ListItem key={b.id} id={b.id} textValue={b.label}>
                  {b.label}
                </ListItem>
              ))}
            </Select>
            <NumField label="Body size" suffix="mm" value={bodySize} onChange={setBodySize} />
            <Button
              size="sm"
              isDisabled={body === null || !(isFiniteNumber(bodySize) && bodySize > 0)}
              onPress={() => {
                set({ body_sizes: [...bodySizes, { bodies: [body], size: bodySize }] });
                setBodySize(null);
              }}
            >
              Add
            </Button>
          </div>
        </section>

        <section aria-label="Automatic" className="flex flex-col gap-1">
          <Label>Automatic</Label>
          <span className="zorvi-caption text-fg-subtle">{MESH_TEXTS.autoHint}</span>
          <Checkbox
            isSelected={auto?.contacts === true}
            onChange={(contacts) => setMesh(withAutoRefine(mesh, { contacts }))}
          >
            contact faces
          </Checkbox>
          <Checkbox
            isSelected={auto?.bolts === true}
            onChange={(bolts) => setMesh(withAutoRefine(mesh, { bolts }))}
          >
            bolts and their holes
          </Checkbox>
          {auto ? (
            <NumField
              label="× global size"
              min={0.05}
              max={1}
              step={0.05}
              value={auto.factor}
              onChange={(factor) => setMesh(withAutoRefine(mesh, { factor: factor ?? 0.5 }))}
            />
          ) : null}
        </section>

        <section aria-label="Convergence" className="flex flex-col gap-1">
          <Label>Convergence</Label>
          <Switch
            isSelected={adaptive !== null}
            onChange={(on) => set({ adaptive: on ? { ...ADAPTIVE_START } : null })}
          >
            mesh convergence passes
          </Switch>
          {adaptive ? (
            <>
              <Choose
                label="Refine"
                value={adaptive.method === "uniform" ? "uniform" : "adaptive"}
                options={[
                  { id: "adaptive", label: "Where the error is" },
                  { id: "uniform", label: "Everywhere" },
                ]}
                onChange={(method) => set({ adaptive: { ...adaptive, method } })}
              />
              <NumField
                label="Passes"
                min={2}
                max={10}
                value={adaptive.max_passes}
                onChange={(v) =>
                  set({
                    adaptive: { ...adaptive, max_passes: Math.min(10, Math.max(2, Math.round(v ?? 4))) },
                  })
                }
              />
              <NumField
                label="Tolerance"
                suffix="%"
                min={0.1}
                max={50}
                value={adaptive.tolerance}
                onChange={(v) => set({ adaptive: { ...adaptive, tolerance: v ?? 2 } })}
              />
              {adaptive.method === "uniform" ? null : (
                <NumField
                  label="Threshold"
                  min={0.05}
                  max={0.95}
                  step={0.05}
                  value={adaptive.threshold}
                  onChange={(v) => set({ adaptive: { ...adaptive, threshold: v ?? 0.5 } })}
                />
              )}
            </>
          ) : null}
        </section>
        <LastMesh studyId={request.studyId} />
      </div>
    </FloatingPanel>
  );
}
