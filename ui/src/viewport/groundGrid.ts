/**
 * The ground grid under the bodies, sized from their box: eight scene radii
 * across, fading out within four of the centre, its cell a power of ten.
 * Sizing it also gives the camera rig the scene sphere and the ground height.
 */
import {
  Mesh,
  PlaneGeometry,
  Sphere,
  type Box3,
  type Color,
  type Object3D,
  type ShaderMaterial,
  type Vector2,
} from "three";
import type { CameraRig } from "./cameraRig";
import { gridMaterial } from "./materials";

export class GroundGrid {
  private readonly mesh: Mesh<PlaneGeometry, ShaderMaterial>;
  /** The user's switch; the grid shows only while bodies exist. */
  private on = true;

  constructor(scene: Object3D, color: Color) {
    this.mesh = new Mesh(new PlaneGeometry(1, 1), gridMaterial(color));
    this.mesh.name = "ground-grid";
    this.mesh.renderOrder = 100;
    this.mesh.visible = false;
    scene.add(this.mesh);
  }

  /**
   * Lays the grid just under the bodies' box and gives the rig the scene
   * sphere; without bodies the grid hides and the rig keeps its sphere.
   */
  fit(box: Box3, rig: CameraRig) {
    if (box.isEmpty()) {
      this.mesh.visible = false;
      return;
    }
    const sphere = box.getBoundingSphere(new Sphere());
    const r = Math.max(sphere.radius, 0.001);
    rig.sceneCenter.copy(sphere.center);
    rig.sceneRadius = r;
    const cell = Math.pow(10, Math.floor(Math.log10(Math.max(r / 4, 0.001))));
    const z = box.min.z - 0.001 * r;
    rig.groundZ = z;
    this.mesh.position.set(sphere.center.x, sphere.center.y, z);
    this.mesh.scale.set(8 * r, 8 * r, 1);
    const u = this.mesh.material.uniforms;
    u.cell.value = cell;
    (u.centre.value as Vector2).set(sphere.center.x, sphere.center.y);
    u.fade.value = 4 * r;
    this.mesh.visible = this.on;
  }

  setOn(on: boolean, hasBodies: boolean) {
    this.on = on;
    this.mesh.visible = on && hasBodies;
  }

  setColor(color: Color) {
    (this.mesh.material.uniforms.color.value as Color).copy(color);
  }

  dispose() {
    this.mesh.geometry.dispose();
    this.mesh.material.dispose();
  }
}
