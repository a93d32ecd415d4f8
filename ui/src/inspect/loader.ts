// The loading rule every inspect tool follows: ask again whenever the request's
// parameters (compared as JSON) or the mesh revision change; an older answer
// that arrives after a newer request is dropped; while waiting the tool shows a
// spinner over its last data; a failure shows its message and clears the data.

import { errorText } from "../base/errors";

export interface LoadState<T> {
  loading: boolean;
  data: T | null;
  error: string | null;
}

export const idleLoad = <T>(): LoadState<T> => ({ loading: false, data: null, error: null });

export class Loader<P, T> {
  private seq = 0;
  private key: string | null = null;
  private current: LoadState<T> = idleLoad();

  constructor(
    private readonly run: (params: P) => Promise<T>,
    private readonly changed: (state: LoadState<T>) => void,
  ) {}

  get state(): LoadState<T> {
    return this.current;
  }

  /** Asks with these parameters at this mesh revision (or any other key of what the answer depends on); null parameters mean nothing to ask and clear the data. */
  request(params: P | null, revision: unknown): void {
    if (params === null) {
      this.reset();
      return;
    }
    const key = JSON.stringify([params, revision]);
    if (key === this.key) return;
    this.key = key;
    const seq = ++this.seq;
    this.set({ ...this.current, loading: true });
    this.run(params).then(
      (data) => {
        if (seq === this.seq) this.set({ loading: false, data, error: null });
      },
      (error: unknown) => {
        if (seq === this.seq) this.set({ loading: false, data: null, error: errorText(error) });
      },
    );
  }

  /** Forgets the data and every answer still on its way; the next request asks again. */
  reset(): void {
    this.seq++;
    this.key = null;
    if (this.current.loading || this.current.data !== null || this.current.error !== null)
      this.set(idleLoad());
  }

  private set(state: LoadState<T>): void {
    this.current = state;
    this.changed(state);
  }
}
