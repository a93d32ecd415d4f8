// What lies under a point of the canvas, and who hears clicks: the selection's kinds, a
// form input's filter, a tool's handler; where entities lie in the world and on screen.
import type { Vector3 } from "three";
import type { BodyView } from "../bodyView";
import type { PickRef } from "../highlights";
import type { PickFilter } from "../pickFilter";
import type { KindFilter } from "../pickIds";
import type { PickHandler, PickSelection } from "../picking";
import type { ScenePicker } from "../scenePicker";
import type { ControllerParts } from "./parts";

/** The canvas itself, for a tool that takes presses before the viewport's navigation sees them. */
export interface InputRole {
  readonly canvas: HTMLCanvasElement;
  readonly host: HTMLElement;
  /** Set while a tool (the sketcher) owns left clicks. */
  toolActive: boolean;
}

export interface PickRole {
  /** The ids under a window around a canvas point, row 0 at the top; `accept` leaves bodies out. */
  pickWindow(
    x: number,
    y: number,
    radius?: number,
    accept?: (view: BodyView) => boolean,
  ): ReturnType<ScenePicker["pickWindow"]>;
  /** The entity under a canvas point, as the selection's kinds or the armed input's filter allow. */
  pick(x: number, y: number, radius?: number): PickRef | null;
  /** The centre pixel's id and what it decodes to. */
  pickRaw(x: number, y: number): ReturnType<ScenePicker["pickRaw"]>;
  /** Which kinds a plain click may select. */
  setSelectionKinds(kinds: KindFilter): void;
  /** A form input's filter; setting one clears the hover. */
  setPickFilter(filter: PickFilter | null): void;
  setPickHandler(handler: PickHandler | null): void;
  getPickHandler(): PickHandler | null;
  /** Feeds hover and clicks to a selection; returns the detach. */
  attachSelection(selection: PickSelection): () => void;
  /** The model surface under a canvas point, the section cut respected. */
  surfaceAt(x: number, y: number): Vector3 | null;
  /** The nearest ray hit on the visible bodies, optionally one body or those passing a test. */
  hitPoint(
    clientX: number,
    clientY: number,
    bodyId?: string,
    test?: (bodyId: string) => boolean,
  ): { bodyId: string; point: Vector3 } | null;
  /** Where an entity's label sits in the world (a body's sphere centre); null when unknown. */
  labelPoint(ref: PickRef): [number, number, number] | null;
  /** An edge's polyline or a vertex's point in the world; null for other entities. */
  entityPoints(ref: PickRef): [number, number, number][] | null;
  /** The unit sum of a face's vertex normals in the world; null otherwise. */
  faceNormalSum(ref: PickRef): [number, number, number] | null;
  /** A planar face's area-weighted centroid and normal, in world space; null otherwise. */
  facePlane(ref: PickRef): { origin: Vector3; normal: Vector3 } | null;
  /** Where an entity's label sits on screen, in client pixels; null when unknown. */
  screenPoint(ref: PickRef): { x: number; y: number } | null;
  /** The drawn result surface under a client point: its triangle, the point and the undeformed point. */
  feaPick(clientX: number, clientY: number): FeaPick | null;
}

type ResultHit = NonNullable<ReturnType<ControllerParts["layers"]["fea"]["result"]["pick"]>>;
export type FeaPick = Pick<ResultHit, "tri" | "point" | "base" | "weights">;

export function pickRole({ picker, input, camera, view, layers, timing }: ControllerParts): PickRole {
  return {
    pickWindow: (x, y, radius = 5, accept) => picker.pickWindow(x, y, radius, accept),
    pick: (x, y, radius = 5) => picker.pick(x, y, radius),
    pickRaw: (x, y) => picker.pickRaw(x, y),
    setSelectionKinds: (kinds) => picker.setSelectionKinds(kinds),
    setPickFilter(filter) {
      picker.setPickFilter(filter);
      input.clearHover();
    },
    setPickHandler: (handler) => picker.setPickHandler(handler),
    getPickHandler: () => picker.getPickHandler(),
    attachSelection(selection) {
      const picking = picker.picking(selection, timing.requestFrame, timing.cancelFrame);
      const detach = input.attachPicking(picking);
      return () => {
        picking.dispose();
        detach();
      };
    },
    surfaceAt: (x, y) => picker.surfaceAt(x, y),
    hitPoint(clientX, clientY, bodyId, test) {
      const p = view.fromClient(clientX, clientY);
      return picker.hitAt(p.x, p.y, bodyId, test);
    },
    labelPoint: (ref) => picker.labelPoint(ref)?.toArray() ?? null,
    entityPoints: (ref) => picker.entityPoints(ref)?.map((p) => p.toArray()) ?? null,
    faceNormalSum: (ref) => picker.faceNormalSum(ref)?.toArray() ?? null,
    facePlane: (ref) => picker.facePlane(ref),
    screenPoint(ref) {
      const point = picker.labelPoint(ref);
      return point && camera.project(point);
    },
    feaPick(clientX, clientY) {
      const ray = camera.rayAt(clientX, clientY);
      const hit = layers.fea.result.pick(ray.origin.toArray(), ray.direction.toArray());
      return hit && { tri: hit.tri, point: hit.point, base: hit.base, weights: hit.weights };
    },
  };
}
