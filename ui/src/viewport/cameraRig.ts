/**
 * The viewport's camera: a target, an orientation and a distance, shown
 * through a perspective or an orthographic camera whose clipping planes keep
 * the model and the ground grid visible at any scale. Z is up, units are mm.
 * Pure maths on three.js value types: no renderer needed.
 */
import { Matrix4, OrthographicCamera, PerspectiveCamera, Quaternion, Ray, Vector3 } from "three";

export type Projection = "perspective" | "orthographic";
export type StandardView = "iso" | "front" | "back" | "left" | "right" | "top" | "bottom";

export interface CameraState {
  quat: Quaternion;
  target: Vector3;
  distance: number;
}

export interface Sphere {
  center: Vector3;
  radius: number;
}

/** Direction from the target to the camera, and up. */
export const STANDARD_VIEWS: Record<StandardView, { direction: Vector3; up: Vector3 }> = {
  iso: { direction: new Vector3(1, -1, 1).normalize(), up: new Vector3(0, 0, 1) },
  front: { direction: new Vector3(0, -1, 0), up: new Vector3(0, 0, 1) },
  back: { direction: new Vector3(0, 1, 0), up: new Vector3(0, 0, 1) },
  left: { direction: new Vector3(-1, 0, 0), up: new Vector3(0, 0, 1) },
  right: { direction: new Vector3(1, 0, 0), up: new Vector3(0, 0, 1) },
  top: { direction: new Vector3(0, 0, 1), up: new Vector3(0, 1, 0) },
  bottom: { direction: new Vector3(0, 0, -1), up: new Vector3(0, -1, 0) },
};

const SQRT17 = Math.sqrt(17);
export const FIT_BOX_MARGIN = 1.08;
export const FIT_SPHERE_MARGIN = 1.15;
export const HISTORY_LIMIT = 50;

/** +Z, except when looking straight down (+Y) or up (-Y). */
export function defaultUp(direction: Vector3): Vector3 {
  const d = direction.clone().normalize();
  if (d.z > 0.999) return new Vector3(0, 1, 0);
  if (d.z < -0.999) return new Vector3(0, -1, 0);
  return new Vector3(0, 0, 1);
}

/** A look-at rotation whose back axis (local +Z) is the direction. */
export function orientationFrom(direction: Vector3, up: Vector3 = defaultUp(direction)): Quaternion {
  const m = new Matrix4().lookAt(direction.clone().normalize(), new Vector3(0, 0, 0), up);
  return new Quaternion().setFromRotationMatrix(m).normalize();
}

export function cloneState(s: CameraState): CameraState {
  return { quat: s.quat.clone(), target: s.target.clone(), distance: s.distance };
}

/** Two states are the same view when the angle, targets and distances agree to 1e-9. */
export function sameState(a: CameraState, b: CameraState): boolean {
  return (
    a.quat.angleTo(b.quat) < 1e-6 &&
    a.target.distanceTo(b.target) <= 1e-9 * Math.max(1, a.distance) &&
    Math.abs(a.distance - b.distance) <= 1e-9 * Math.max(Math.abs(a.distance), Math.abs(b.distance))
  );
}

/** Camera states to go back to; equal neighbours collapse, the oldest go beyond 50. */
export class ViewHistory {
  private entries: CameraState[] = [];

  push(state: CameraState) {
    const last = this.entries[this.entries.length - 1];
    if (last && sameState(last, state)) return;
    this.entries.push(cloneState(state));
    if (this.entries.length > HISTORY_LIMIT) this.entries.shift();
  }

  pop(): CameraState | undefined {
    return this.entries.pop();
  }

  get length() {
    return this.entries.length;
  }
}

const ease = (u: number) => u * u * (3 - 2 * u);

export class CameraRig {
  fov = 35;
  target = new Vector3();
  quat = orientationFrom(STANDARD_VIEWS.iso.direction, STANDARD_VIEWS.iso.up);
  distance = 150;
  projection: Projection = "perspective";
  readonly perspective = new PerspectiveCamera(35, 1, 0.1, 10_000);
  readonly orthographic = new OrthographicCamera(-1, 1, 1, -1, -1000, 1000);
  sceneCenter = new Vector3();
  sceneRadius = 100;
  drawnSphere: Sphere | null = null;
  groundZ: number | null = null;
  aspect = 1;
  anim: { start: number; duration: number; from: CameraState; to: CameraState } | null = null;

  get camera(): PerspectiveCamera | OrthographicCamera {
    return this.projection === "perspective" ? this.perspective : this.orthographic;
  }

  back(): Vector3 {
    return new Vector3(0, 0, 1).applyQuaternion(this.quat);
  }
  right(): Vector3 {
    return new Vector3(1, 0, 0).applyQuaternion(this.quat);
  }
  up(): Vector3 {
    return new Vector3(0, 1, 0).applyQuaternion(this.quat);
  }
  position(): Vector3 {
    return this.target.clone().addScaledVector(this.back(), this.distance);
  }
  halfHeight(): number {
    return this.distance * Math.tan(((this.fov / 2) * Math.PI) / 180);
  }
  minDistance(): number {
    return Math.max(1e-6 * this.sceneRadius, 1e-6);
  }
  maxDistance(): number {
    return Math.max(100 * this.sceneRadius, 1);
  }

  /** The current view, or the end of a running animation. */
  snapshot(): CameraState {
    if (this.anim) return cloneState(this.anim.to);
    return { quat: this.quat.clone(), target: this.target.clone(), distance: this.distance };
  }

  apply(state: CameraState) {
    this.quat.copy(state.quat).normalize();
    this.target.copy(state.target);
    this.distance = state.distance;
  }

  /** The sphere the clipping planes must keep: the scene joined with other drawn content. */
  depthSphere(): Sphere {
    const scene = { center: this.sceneCenter.clone(), radius: this.sceneRadius };
    const drawn = this.drawnSphere;
    if (!drawn || drawn.radius <= 0) return scene;
    const d = drawn.center.distanceTo(scene.center);
    if (d + drawn.radius <= scene.radius) return scene;
    if (d + scene.radius <= drawn.radius) return { center: drawn.center.clone(), radius: drawn.radius };
    const radius = (d + scene.radius + drawn.radius) / 2;
    const center = scene.center.clone().add(
      drawn.center
        .clone()
        .sub(scene.center)
        .multiplyScalar((radius - scene.radius) / d),
    );
    return { center, radius };
  }

  /** Places both cameras and sets their clipping planes. */
  update() {
    const position = this.position();
    const { center, radius } = this.depthSphere();
    const forward = this.back().negate();

    const p = this.perspective;
    p.fov = this.fov;
    p.aspect = this.aspect;
    p.position.copy(position);
    p.quaternion.copy(this.quat);
    const far = Math.max(position.distanceTo(center) + radius * SQRT17, 2 * this.distance);
    const sphereNear = center.clone().sub(position).dot(forward) - radius;
    const d = Math.min(sphereNear, this.gridNearestDepth());
    p.near = Math.max(Math.min(Math.max(0.95 * d, far / 20_000), this.distance / 50), 1e-6);
    p.far = far;
    p.updateProjectionMatrix();
    p.updateMatrixWorld(true);

    const o = this.orthographic;
    const h = this.halfHeight();
    const s = center.distanceTo(this.target);
    const depth = Math.max(2 * (radius + s), s + radius * SQRT17);
    o.left = -h * this.aspect;
    o.right = h * this.aspect;
    o.top = h;
    o.bottom = -h;
    o.near = -(depth + this.distance);
    o.far = this.distance + depth;
    o.position.copy(position);
    o.quaternion.copy(this.quat);
    o.updateProjectionMatrix();
    o.updateMatrixWorld(true);
  }

  /**
   * The nearest depth at which the ground-grid disc (radius four scene radii
   * around the scene centre) shows in the perspective frustum, or infinity.
   */
  gridNearestDepth(): number {
    const camera = this.position();
    const forward = this.back().negate();
    const right = this.right();
    const up = this.up();
    const tanV = Math.tan(((this.fov / 2) * Math.PI) / 180);
    const tanH = tanV * this.aspect;
    const z = this.groundZ ?? this.sceneCenter.z - this.sceneRadius;
    const centre = new Vector3(this.sceneCenter.x, this.sceneCenter.y, z);
    const discRadius = 4 * this.sceneRadius;
    const tolerance = 1e-9 * (discRadius + camera.distanceTo(centre));

    const inDisc = (p: Vector3) => Math.hypot(p.x - centre.x, p.y - centre.y) <= discRadius * (1 + 1e-12);
    const depthIfVisible = (p: Vector3): number => {
      const v = p.clone().sub(camera);
      const depth = v.dot(forward);
      if (depth < -tolerance) return Infinity;
      if (Math.abs(v.dot(right)) > depth * tanH + tolerance) return Infinity;
      if (Math.abs(v.dot(up)) > depth * tanV + tolerance) return Infinity;
      return depth;
    };
    const candidates: Vector3[] = [];

    // Corner rays meeting the ground plane.
    const corners = [
      [-1, -1],
      [1, -1],
      [1, 1],
      [-1, 1],
    ].map(([sx, sy]) =>
      forward
        .clone()
        .addScaledVector(right, sx * tanH)
        .addScaledVector(up, sy * tanV),
    );
    for (const dir of corners) {
      if (Math.abs(dir.z) < 1e-15) continue;
      const t = (z - camera.z) / dir.z;
      if (t <= 0) continue;
      const p = camera.clone().addScaledVector(dir, t);
      if (inDisc(p)) candidates.push(p);
    }

    // Where the four side planes cut the disc.
    for (let i = 0; i < 4; i++) {
      const normal = corners[i].clone().cross(corners[(i + 1) % 4]);
      candidates.push(...planeCutsDisc(camera, normal, z, centre, discRadius));
    }

    // The rim point nearest the camera in plan.
    const plan = new Vector3(camera.x - centre.x, camera.y - centre.y, 0);
    if (plan.lengthSq() < 1e-24) plan.set(1, 0, 0);
    plan.normalize();
    candidates.push(centre.clone().addScaledVector(plan, discRadius));

    let best = Infinity;
    for (const p of candidates) best = Math.min(best, depthIfVisible(p));
    return best;
  }

  // -- Movements ----------------------------------------------------------

  /** Yaw about world Z, then pitch about the camera's right axis; the target turns about a pivot. */
  orbit(yaw: number, pitch: number, pivot?: Vector3) {
    const turn = new Quaternion()
      .setFromAxisAngle(new Vector3(0, 0, 1), yaw)
      .multiply(new Quaternion().setFromAxisAngle(this.right(), pitch));
    this.quat.premultiply(turn).normalize();
    if (pivot) this.target.sub(pivot).applyQuaternion(turn).add(pivot);
  }

  /** Moves the target along the view axis to the point's depth, the camera staying put. */
  anchorDepth(point: Vector3) {
    const back = this.back();
    const n = point.clone().sub(this.target).dot(back);
    if (this.projection === "orthographic") {
      this.target.addScaledVector(back, n);
      return;
    }
    const distance = this.distance - n;
    if (distance <= this.minDistance()) return;
    this.target.addScaledVector(back, n);
    this.distance = distance;
  }

  /** Moves the view so the model follows the pointer at the target's depth. */
  pan(dx: number, dy: number, viewportHeight: number) {
    const k = (2 * this.halfHeight()) / Math.max(viewportHeight, 1);
    this.target.addScaledVector(this.right(), -dx * k).addScaledVector(this.up(), dy * k);
  }

  /** The pointer's ray, from normalised device coordinates. */
  rayAtNdc(x: number, y: number): Ray {
    this.update();
    const camera = this.camera;
    if (this.projection === "perspective") {
      const origin = camera.position.clone();
      const direction = new Vector3(x, y, 0.5).unproject(camera).sub(origin).normalize();
      return new Ray(origin, direction);
    }
    const origin = new Vector3(x, y, -1).unproject(camera);
    return new Ray(origin, this.back().negate());
  }

  /** The state after zooming by a factor towards a pointer (or an anchor on a surface). */
  zoomState(factor: number, ndc: { x: number; y: number }, anchor?: Vector3): CameraState {
    const saved = this.snapshot();
    let centre: Vector3;
    if (anchor) {
      this.anchorDepth(anchor);
      centre = anchor.clone();
    } else {
      const ray = this.rayAtNdc(ndc.x, ndc.y);
      const hit = new Vector3();
      const plane = { normal: this.back(), constant: -this.back().dot(this.target) };
      const denom = plane.normal.dot(ray.direction);
      if (Math.abs(denom) > 1e-15) {
        const t = -(ray.origin.dot(plane.normal) + plane.constant) / denom;
        centre = t >= 0 ? hit.copy(ray.origin).addScaledVector(ray.direction, t) : this.target.clone();
      } else centre = this.target.clone();
    }
    const s =
      Math.min(Math.max(this.distance * factor, this.minDistance()), this.maxDistance()) / this.distance;
    const result: CameraState = {
      quat: this.quat.clone(),
      target: centre.clone().add(this.target.clone().sub(centre).multiplyScalar(s)),
      distance: this.distance * s,
    };
    this.apply(saved);
    return result;
  }

  /** Distance and target that frame a box in an orientation. */
  fitBoxState(
    min: Vector3,
    max: Vector3,
    quat: Quaternion = this.quat,
    margin = FIT_BOX_MARGIN,
  ): CameraState {
    const centre = min.clone().add(max).multiplyScalar(0.5);
    const right = new Vector3(1, 0, 0).applyQuaternion(quat);
    const up = new Vector3(0, 1, 0).applyQuaternion(quat);
    const back = new Vector3(0, 0, 1).applyQuaternion(quat);
    const tanV = Math.tan(((this.fov / 2) * Math.PI) / 180);
    const perspective = this.projection === "perspective";
    let distance = 0.001;
    for (let i = 0; i < 8; i++) {
      const corner = new Vector3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z).sub(
        centre,
      );
      const z = perspective ? corner.dot(back) : 0;
      distance = Math.max(
        distance,
        z + (Math.abs(corner.dot(right)) * margin) / tanV / this.aspect,
        z + (Math.abs(corner.dot(up)) * margin) / tanV,
      );
    }
    return { quat: quat.clone(), target: centre, distance };
  }

  fitSphereState(center: Vector3, radius: number, margin = FIT_SPHERE_MARGIN, quat = this.quat): CameraState {
    const vfov = (this.fov * Math.PI) / 180;
    const hfov = 2 * Math.atan(Math.tan(vfov / 2) * this.aspect);
    const distance = (Math.max(radius, 0.001) / Math.sin(Math.min(vfov, hfov) / 2)) * margin;
    return { quat: quat.clone(), target: center.clone(), distance };
  }

  // -- Animation ----------------------------------------------------------

  animateTo(to: CameraState, duration: number, now: number) {
    if (duration <= 0) {
      this.anim = null;
      this.apply(to);
      return;
    }
    this.anim = { start: now, duration, from: this.snapshot(), to: cloneState(to) };
  }

  /** Advances a running animation; true while it still runs. */
  step(now: number): boolean {
    const anim = this.anim;
    if (!anim) return false;
    const u = Math.min(1, Math.max(0, (now - anim.start) / anim.duration));
    const e = ease(u);
    this.quat.slerpQuaternions(anim.from.quat, anim.to.quat, e).normalize();
    this.target.lerpVectors(anim.from.target, anim.to.target, e);
    this.distance = anim.from.distance * Math.pow(anim.to.distance / anim.from.distance, e);
    if (u >= 1) {
      this.anim = null;
      this.apply(anim.to);
      return false;
    }
    return true;
  }

  stopAnimation() {
    this.anim = null;
  }
}

/** The ends of the chord in which a plane through `origin` cuts the horizontal disc. */
function planeCutsDisc(
  origin: Vector3,
  normal: Vector3,
  z: number,
  centre: Vector3,
  radius: number,
): Vector3[] {
  // Points p on the plane z = const with normal·(p - origin) = 0: a line in XY.
  const a = normal.x;
  const b = normal.y;
  const c = normal.dot(origin) - normal.z * z;
  const len2 = a * a + b * b;
  if (len2 < 1e-24) return [];
  // Closest point of the line a x + b y = c to the disc centre.
  const dist = (a * centre.x + b * centre.y - c) / Math.sqrt(len2);
  if (Math.abs(dist) > radius) return [];
  const foot = new Vector3(
    centre.x - (a / Math.sqrt(len2)) * dist,
    centre.y - (b / Math.sqrt(len2)) * dist,
    z,
  );
  const half = Math.sqrt(Math.max(0, radius * radius - dist * dist));
  const along = new Vector3(-b, a, 0).normalize();
  return [foot.clone().addScaledVector(along, half), foot.clone().addScaledVector(along, -half)];
}
