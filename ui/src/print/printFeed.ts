// What the plate shows in the viewport while a job exists in the Print
// workspace: each placed body's extra matrix (the first part placing it) and
// copies (the further ones), the build volume, the plate's bodies only, the
// ground grid off, and the view framed when the job, plate or space changes.
import type { BuildVolume, PlateCopy } from "../viewport";
import type { PrintViewport } from "./printHost";
import type { PlateView } from "./printSession";

/** Where the feed writes what is not the controller's own: the scene layer store. */
export interface PrintLayers {
  setBuildVolume(volume: BuildVolume | null): void;
  setCopies(copies: readonly PlateCopy[]): void;
  setPlateBodies(ids: readonly string[] | null): void;
}

export interface PlateScene {
  matrices: Map<string, number[]>;
  copies: PlateCopy[];
  bodies: string[];
}

/** The first part placing a body moves the body itself; the further ones are drawn as copies. */
export function plateScene(view: PlateView): PlateScene {
  const matrices = new Map<string, number[]>();
  const copies: PlateCopy[] = [];
  for (const p of view.placed)
    for (const body of p.bodies) {
      if (!matrices.has(body.meta.id)) matrices.set(body.meta.id, p.matrix);
      else copies.push({ bodyId: body.meta.id, matrix: p.matrix });
    }
  return { matrices, copies, bodies: [...matrices.keys()] };
}

const volumeOf = (view: PlateView): BuildVolume => ({
  shape: view.space.shape,
  min: view.space.min,
  size: view.space.size,
  zones: view.space.zones,
  reach: view.space.reach,
});

export class PlateFeed {
  private matrices = new Map<string, string>();
  private framed: string | null = null;
  private fitRequest = 0;
  private showing = false;
  private active = false;
  /** What the layer store was last given, so an unchanged plate writes nothing. */
  private written = "";

  constructor(private readonly layers: PrintLayers) {}

  /** Shows the plate (or, with `view` null, takes everything back). */
  update(viewport: PrintViewport | null, view: PlateView | null, fitRequest: number): void {
    if (!view || !view.job) {
      this.clear(viewport);
      return;
    }
    const scene = plateScene(view);
    if (viewport) {
      for (const id of this.matrices.keys()) if (!scene.matrices.has(id)) viewport.setBodyMatrix(id, null);
      const next = new Map<string, string>();
      for (const [id, matrix] of scene.matrices) {
        const key = matrix.join(",");
        next.set(id, key);
        if (this.matrices.get(id) !== key) viewport.setBodyMatrix(id, matrix);
      }
      this.matrices = next;
    }
    const volume = volumeOf(view);
    const plateBodies = view.plate ? scene.bodies : null;
    const written = JSON.stringify([scene.copies, volume, plateBodies]);
    if (written !== this.written || !this.active) {
      this.layers.setCopies(scene.copies);
      this.layers.setBuildVolume(volume);
      this.layers.setPlateBodies(plateBodies);
      this.written = written;
    }
    this.active = true;
    if (!viewport) return;
    if (!this.showing) viewport.setGroundGrid(false);
    this.showing = true;
    const framing = JSON.stringify([
      view.job.id,
      view.plate?.id ?? null,
      view.space.min,
      view.space.size,
      view.space.shape,
    ]);
    if (framing !== this.framed || fitRequest !== this.fitRequest) {
      // The layer store reaches the controller after the next render of the page: framing wants it now.
      viewport.setBuildVolume(volume);
      viewport.fitBuildVolume(fitRequest > 0);
      this.framed = framing;
      this.fitRequest = fitRequest;
    }
  }

  clear(viewport: PrintViewport | null): void {
    if (viewport) for (const id of this.matrices.keys()) viewport.setBodyMatrix(id, null);
    this.matrices.clear();
    if (!this.active) return;
    this.active = false;
    this.layers.setCopies([]);
    this.layers.setBuildVolume(null);
    this.layers.setPlateBodies(null);
    if (this.showing) viewport?.setGroundGrid(true);
    this.showing = false;
    this.framed = null;
  }
}
