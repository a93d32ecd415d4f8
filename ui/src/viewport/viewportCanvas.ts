/**
 * The canvas of one viewport as its parts share it: the size the last resize
 * measured in CSS pixels, the conversions between client, canvas and device
 * coordinates, and the dataset through which automation reads the viewport's
 * state.
 */
export class ViewportCanvas {
  width = 1;
  height = 1;

  constructor(readonly element: HTMLCanvasElement) {}

  setData(values: Record<string, string>) {
    for (const [k, v] of Object.entries(values)) this.element.dataset[k] = v;
  }

  /** Normalised device coordinates of a point in canvas (CSS) pixels. */
  ndc(x: number, y: number) {
    return { x: (x / Math.max(this.width, 1)) * 2 - 1, y: -((y / Math.max(this.height, 1)) * 2 - 1) };
  }

  /** A client point in canvas pixels. */
  fromClient(clientX: number, clientY: number) {
    const r = this.element.getBoundingClientRect();
    return { x: clientX - r.left, y: clientY - r.top };
  }

  /** A canvas point in client pixels. */
  toClient(x: number, y: number) {
    const r = this.element.getBoundingClientRect();
    return { x: r.left + x, y: r.top + y };
  }
}
