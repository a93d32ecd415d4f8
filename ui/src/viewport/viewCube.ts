/**
 * The view cube in the viewport's top-right corner: 54 cells drawn in their
 * own scene, turned with the main camera; a click on a cell turns the view
 * to look along that cell's direction.
 */
import {
  BufferAttribute,
  BufferGeometry,
  CanvasTexture,
  Color,
  DoubleSide,
  Group,
  LineBasicMaterial,
  LineSegments,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  OrthographicCamera,
  PlaneGeometry,
  Raycaster,
  Scene,
  SRGBColorSpace,
  Vector2,
  Vector3,
  type Quaternion,
  type WebGLRenderer,
} from "three";
import { cubeCells, type CubeCell } from "./viewCubeCells";
import { readableInk } from "./colors";

export const CUBE_SIZE_PX = 110;
export const CUBE_MARGIN_PX = 8;

export interface CubeTheme {
  face: Color;
  text: Color;
  edge: Color;
  hover: Color;
  axes: [Color, Color, Color];
}

export function defaultCubeTheme(): CubeTheme {
  return {
    face: new Color(1, 1, 1),
    text: new Color(0.2, 0.22, 0.26),
    edge: new Color(0.54, 0.58, 0.63),
    hover: new Color(136 / 255, 136 / 255, 136 / 255),
    axes: [new Color("#ef4444"), new Color("#22c55e"), new Color("#3b82f6")],
  };
}

export class ViewCube {
  readonly scene = new Scene();
  readonly camera = new OrthographicCamera(-1.9, 1.9, 1.9, -1.9, 0.1, 20);
  readonly cells: CubeCell[] = cubeCells();
  private meshes: Mesh[] = [];
  private outline: LineSegments;
  private axes: LineSegments;
  /** Each labelled face's picture at rest and under the pointer: a face's colour is in its label. */
  private labels = new Map<string, { rest: CanvasTexture; hover: CanvasTexture }>();
  hovered: string | null = null;
  theme: CubeTheme = defaultCubeTheme();

  constructor() {
    const group = new Group();
    for (const cell of this.cells) {
      const width = cell.u[1] - cell.u[0];
      const height = cell.v[1] - cell.v[0];
      const mesh = new Mesh(new PlaneGeometry(width, height), new MeshBasicMaterial({ side: DoubleSide }));
      // Place the rectangle on its face: local x along u, y along v, z out of the face.
      const [a, b] = [0, 1, 2].filter((k) => k !== cell.axis);
      const centre = [0, 0, 0];
      centre[cell.axis] = cell.side;
      centre[a] = (cell.u[0] + cell.u[1]) / 2;
      centre[b] = (cell.v[0] + cell.v[1]) / 2;
      mesh.position.set(centre[0], centre[1], centre[2]);
      const xAxis = new Vector3().setComponent(a, 1);
      const yAxis = new Vector3().setComponent(b, 1);
      const zAxis = new Vector3().setComponent(cell.axis, cell.side);
      if (xAxis.clone().cross(yAxis).dot(zAxis) < 0) xAxis.negate();
      mesh.quaternion.setFromRotationMatrix(new Matrix4().makeBasis(xAxis, yAxis, zAxis));
      mesh.userData.key = cell.key;
      this.meshes.push(mesh);
      group.add(mesh);
    }
    this.outline = new LineSegments(boxOutline(1.001), new LineBasicMaterial());
    this.axes = new LineSegments(axesGeometry(), new LineBasicMaterial({ vertexColors: true }));
    group.add(this.outline, this.axes);
    this.scene.add(group);
    this.applyTheme(this.theme);
  }

  applyTheme(theme: CubeTheme) {
    this.theme = theme;
    for (const cell of this.cells) {
      if (!cell.label) continue;
      const old = this.labels.get(cell.key);
      old?.rest.dispose();
      old?.hover.dispose();
      this.labels.delete(cell.key);
      const upsideDown = cell.key === "-z";
      const rest = labelTexture(cell.label, theme.face, theme.text, upsideDown);
      const hover = labelTexture(cell.label, theme.hover, theme.text, upsideDown);
      if (rest && hover) this.labels.set(cell.key, { rest, hover });
    }
    this.paintCells();
    (this.outline.material as LineBasicMaterial).color.copy(theme.edge);
    const colors = this.axes.geometry.getAttribute("color") as BufferAttribute;
    theme.axes.forEach((c, i) => {
      colors.setXYZ(i * 2, c.r, c.g, c.b);
      colors.setXYZ(i * 2 + 1, c.r, c.g, c.b);
    });
    colors.needsUpdate = true;
  }

  setHovered(key: string | null) {
    if (key === this.hovered) return false;
    this.hovered = key;
    this.paintCells();
    return true;
  }

  /**
   * A labelled face shows its label's picture untinted (tinting would darken light text on a
   * dark face); the other cells take the face or hover colour.
   */
  private paintCells() {
    for (let i = 0; i < this.meshes.length; i++) {
      const key = this.cells[i].key;
      const material = this.meshes[i].material as MeshBasicMaterial;
      const label = this.labels.get(key);
      const map = label ? (key === this.hovered ? label.hover : label.rest) : null;
      if (map) material.color.setRGB(1, 1, 1);
      else material.color.copy(key === this.hovered ? this.theme.hover : this.theme.face);
      if (material.map !== map) {
        material.map = map;
        material.needsUpdate = true;
      }
    }
  }

  /** The cube camera takes the main camera's orientation at distance 6. */
  follow(quat: Quaternion) {
    this.camera.quaternion.copy(quat);
    this.camera.position.set(0, 0, 6).applyQuaternion(quat);
    this.camera.updateMatrixWorld(true);
    this.camera.updateProjectionMatrix();
  }

  /** The cube's square in canvas pixels (CSS), from the top-left corner. */
  static rect(width: number) {
    return { x: width - CUBE_SIZE_PX - CUBE_MARGIN_PX, y: CUBE_MARGIN_PX, size: CUBE_SIZE_PX };
  }

  /** The cell key under a canvas point, or null. */
  hit(x: number, y: number, canvasWidth: number): string | null {
    const r = ViewCube.rect(canvasWidth);
    if (x < r.x || y < r.y || x > r.x + r.size || y > r.y + r.size) return null;
    const ndc = new Vector2(((x - r.x) / r.size) * 2 - 1, -(((y - r.y) / r.size) * 2 - 1));
    const ray = new Raycaster();
    ray.setFromCamera(ndc, this.camera);
    const hits = ray.intersectObjects(this.meshes, false);
    return (hits[0]?.object.userData.key as string | undefined) ?? null;
  }

  /** The canvas point of a visible cell of the key, facing the camera by more than 0.05. */
  pointOf(key: string, canvasWidth: number): { x: number; y: number } | null {
    const r = ViewCube.rect(canvasWidth);
    const toCamera = new Vector3(0, 0, 1).applyQuaternion(this.camera.quaternion);
    for (let i = 0; i < this.cells.length; i++) {
      const cell = this.cells[i];
      if (cell.key !== key) continue;
      const normal = new Vector3().setComponent(cell.axis, cell.side);
      if (normal.dot(toCamera) <= 0.05) continue;
      const p = this.meshes[i].position.clone().project(this.camera);
      return { x: r.x + ((p.x + 1) / 2) * r.size, y: r.y + ((1 - p.y) / 2) * r.size };
    }
    return null;
  }

  /** Draws the cube over the scene with a scissor, clearing only depth. */
  draw(renderer: WebGLRenderer, canvasWidth: number, canvasHeight: number) {
    const r = ViewCube.rect(canvasWidth);
    const bottom = canvasHeight - r.y - r.size;
    const autoClear = renderer.autoClear;
    renderer.autoClear = false;
    renderer.setScissorTest(true);
    renderer.setScissor(r.x, bottom, r.size, r.size);
    renderer.setViewport(r.x, bottom, r.size, r.size);
    renderer.clearDepth();
    renderer.render(this.scene, this.camera);
    renderer.setScissorTest(false);
    renderer.setViewport(0, 0, canvasWidth, canvasHeight);
    renderer.autoClear = autoClear;
  }

  dispose() {
    for (const mesh of this.meshes) {
      mesh.geometry.dispose();
      (mesh.material as MeshBasicMaterial).dispose();
    }
    for (const t of this.labels.values()) {
      t.rest.dispose();
      t.hover.dispose();
    }
    this.outline.geometry.dispose();
    this.axes.geometry.dispose();
  }
}

function boxOutline(s: number): BufferGeometry {
  const corners = [-s, s];
  const points: number[] = [];
  for (const a of corners)
    for (const b of corners) {
      points.push(-s, a, b, s, a, b);
      points.push(a, -s, b, a, s, b);
      points.push(a, b, -s, a, b, s);
    }
  const g = new BufferGeometry();
  g.setAttribute("position", new BufferAttribute(new Float32Array(points), 3));
  return g;
}

function axesGeometry(): BufferGeometry {
  const o = -1.15;
  const l = 1.6;
  const g = new BufferGeometry();
  g.setAttribute(
    "position",
    new BufferAttribute(
      new Float32Array([o, o, o, o + l, o, o, o, o, o, o, o + l, o, o, o, o, o, o, o + l]),
      3,
    ),
  );
  g.setAttribute("color", new BufferAttribute(new Float32Array(18), 3));
  return g;
}

function labelTexture(text: string, face: Color, ink: Color, upsideDown: boolean): CanvasTexture | null {
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 128;
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  ctx.fillStyle = "#" + face.getHexString();
  ctx.fillRect(0, 0, 128, 128);
  ctx.fillStyle = "#" + readableInk(face, ink).getHexString();
  ctx.font = `600 ${text.length > 5 ? 24 : 28}px Inter, system-ui, sans-serif`;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  if (upsideDown) {
    ctx.translate(64, 64);
    ctx.rotate(Math.PI);
    ctx.translate(-64, -64);
  }
  ctx.fillText(text, 64, 66);
  const texture = new CanvasTexture(canvas);
  texture.colorSpace = SRGBColorSpace;
  return texture;
}
