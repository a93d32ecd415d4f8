/**
 * The canvas of one viewport as its parts share it: the size the last resize
 * measured in CSS pixels, the conversions between client, canvas and device
 * coordinates, and the dataset through which automation reads the viewport's
 * state.
 */

/** A size in whole device pixels. */
export interface DevicePixels {
  width: number;
  height: number;
}

/**
 * The device pixels a box of the page is shown in: laid out in fractions of a pixel, it is shown
 * between its edges rounded to whole pixels.
 */
export function shownPixels(
  box: { left: number; top: number; width: number; height: number },
  ratio: number,
): DevicePixels {
  return {
    width: Math.round((box.left + box.width) * ratio) - Math.round(box.left * ratio),
    height: Math.round((box.top + box.height) * ratio) - Math.round(box.top * ratio),
  };
}

export class ViewportCanvas {
  width = 1;
  height = 1;
  /** The device pixels the browser last said the canvas is shown in, where it says so. */
  private reported: DevicePixels | null = null;

  constructor(readonly element: HTMLCanvasElement) {}

  /**
   * Measures the canvas in CSS pixels from the device pixels the screen shows it in: those the
   * browser reports, else those between the box's edges rounded to whole pixels. The client size
   * rounds a box laid out at half a pixel (under a bar of fractional height, say) to one row more
   * than the screen gives it, and the browser would then scale every frame down to fit, every
   * edge and line smeared. `ratio` is the renderer's pixel ratio.
   */
  measure(box: Element, ratio: number, reported?: DevicePixels): { width: number; height: number } {
    if (reported) this.reported = reported;
    const device = box.ownerDocument.defaultView?.devicePixelRatio || 1;
    const shown = this.reported ?? shownPixels(box.getBoundingClientRect(), device);
    const side = (pixels: number) => {
      const whole = Math.max(1, pixels);
      const css = whole / device;
      // The renderer multiplies the size by its ratio and floors it: a quotient that lands a
      // hair short (29 / 1.1) would lose the last row.
      return Math.floor(css * ratio) < Math.floor(whole * (ratio / device)) ? css + 1e-6 : css;
    };
    this.width = side(shown.width);
    this.height = side(shown.height);
    return { width: this.width, height: this.height };
  }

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
