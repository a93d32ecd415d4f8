// A part of the page that fails to draw shows its own failure in place: the
// rest of the window, and every document in the stores, stay as they are.
// "Try again" draws the part anew; so does a change of its reset key (the
// text a message shows, the document a panel shows).
import { Component, type ErrorInfo, type ReactNode } from "react";
import { errorText } from "../base/errors";
import { Button } from "./Button";
import { ErrorAlert } from "./Feedback";

export const BOUNDARY_TEXTS = {
  failed: (what: string, error: string) => `${what} could not be shown: ${error}`,
  retry: "Try again",
} as const;

interface Props {
  /** What the part is, for the message ("The notes panel"). */
  what?: string;
  /** Drawn instead of the standard message; reset draws the part anew. */
  fallback?: (error: unknown, reset: () => void) => ReactNode;
  /** A change of this draws the part anew after a failure. */
  resetKey?: unknown;
  children?: ReactNode;
}

interface State {
  error: unknown;
  failed: boolean;
  key: unknown;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, failed: false, key: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error, failed: true };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (props.resetKey === state.key) return null;
    return { key: props.resetKey, failed: false, error: null };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(
      BOUNDARY_TEXTS.failed(this.props.what ?? "A part of the page", errorText(error)),
      info.componentStack,
    );
  }

  private readonly reset = () => this.setState({ failed: false, error: null });

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    if (this.props.fallback) return this.props.fallback(this.state.error, this.reset);
    return <BoundaryNotice what={this.props.what} error={this.state.error} onRetry={this.reset} />;
  }
}

/** The standard message of a failed part, with a button that draws it anew. */
export function BoundaryNotice({
  what = "This part of the page",
  error,
  onRetry,
}: {
  what?: string;
  error: unknown;
  onRetry(): void;
}) {
  return (
    <div className="m-2 flex flex-col items-start gap-2" data-boundary-failed="">
      <ErrorAlert>{BOUNDARY_TEXTS.failed(what, errorText(error))}</ErrorAlert>
      <Button size="sm" intent="outline" onPress={onRetry}>
        {BOUNDARY_TEXTS.retry}
      </Button>
    </div>
  );
}
