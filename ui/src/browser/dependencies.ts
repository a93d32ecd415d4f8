// In-context dependencies of the document's components: one request at a time;
// a change during a request asks again once it is answered, so the answer shown
// is never older than the last change.

export interface Dependency {
  feature_id: string;
  name: string;
  component: string | null;
  reasons: string[];
  missing?: boolean;
}

export type Dependencies = Record<string, Dependency[]>;

export class CoalescedRequest<T> {
  private running = false;
  private again = false;

  constructor(
    private readonly fetch: () => Promise<T>,
    private readonly answer: (value: T) => void,
    private readonly fallback: T,
  ) {}

  /** Asks now, or once more after the request in flight. */
  ask(): void {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    void this.fetch()
      .then(
        (value) => value,
        () => this.fallback,
      )
      .then((value) => {
        this.running = false;
        if (this.again) {
          this.again = false;
          this.ask();
        } else {
          this.answer(value);
        }
      });
  }
}

/** The answer of `component.dependencies`, with anything malformed left out. */
export function readDependencies(result: unknown): Dependencies {
  const out: Dependencies = {};
  const components = (result as { components?: unknown } | null)?.components;
  if (typeof components !== "object" || components === null) return out;
  for (const [id, list] of Object.entries(components)) {
    if (!Array.isArray(list)) continue;
    out[id] = list
      .filter(
        (d): d is Dependency =>
          typeof d === "object" &&
          d !== null &&
          typeof d.feature_id === "string" &&
          typeof d.name === "string",
      )
      .map((d) => ({
        ...d,
        reasons: Array.isArray(d.reasons) ? d.reasons : [],
        component: d.component ?? null,
      }));
  }
  return out;
}
