/**
 * Extra placed copies of bodies (a print plate holding one body several
 * times). A copy draws from its body's shared geometry, so it costs a
 * material and a matrix; it is re-made whenever the bodies change.
 */
import { Group, Matrix4, Mesh, type Box3, type BufferGeometry } from "three";
import type { Rgba } from "../../mesh/qovr";
import { rgbColor } from "../bodyView";
import type { Shading } from "../materials";
import { toneMappedMaterial } from "../materials";
import { unionBox } from "./bounds";

export interface PlateCopy {
  bodyId: string;
  /** 16 numbers in row-major order. */
  matrix: readonly number[];
}

/** What a copy needs of its body: the level-0 faces, the instance matrix and the shown colour. */
export interface CopySource {
  faces: BufferGeometry;
  baseMatrix: Matrix4;
  color: Rgba;
}

export class CopyLayer {
  readonly group = new Group();
  private copies: PlateCopy[] = [];

  constructor(
    private readonly shading: Shading,
    private readonly source: (bodyId: string) => CopySource | null,
  ) {
    this.group.name = "copies";
  }

  /** The number of copies drawn. */
  get count(): number {
    return this.group.children.length;
  }

  set(copies: readonly PlateCopy[]) {
    this.copies = copies.map((c) => ({ bodyId: c.bodyId, matrix: [...c.matrix] }));
    this.refresh();
  }

  /** Re-makes the copies from the current bodies; copies of unknown bodies are skipped. */
  refresh() {
    this.clear();
    for (const copy of this.copies) {
      const source = this.source(copy.bodyId);
      if (!source || copy.matrix.length !== 16) continue;
      const [r, g, b, a] = source.color;
      const material = toneMappedMaterial(this.shading, {
        color: rgbColor([r, g, b]),
        roughness: 0.55,
        metalness: 0.1,
        transparent: a < 1,
        opacity: a,
      });
      const mesh = new Mesh(source.faces, material);
      mesh.name = `copy:${copy.bodyId}`;
      mesh.matrixAutoUpdate = false;
      mesh.matrix
        .fromArray(copy.matrix as number[])
        .transpose()
        .multiply(source.baseMatrix);
      mesh.matrixWorldNeedsUpdate = true;
      this.group.add(mesh);
    }
  }

  bounds(into: Box3) {
    for (const mesh of this.group.children) unionBox(into, mesh);
  }

  /** The shared geometry stays with its body; only the materials are the copies' own. */
  private clear() {
    for (const child of [...this.group.children]) {
      ((child as Mesh).material as { dispose(): void }).dispose();
      this.group.remove(child);
    }
  }

  dispose() {
    this.clear();
    this.copies = [];
    this.group.removeFromParent();
  }
}
