import { Component, type ErrorInfo, type ReactNode } from "react";

export interface ErrorBoundaryProps {
  /** Names the part in the log. */
  part: string;
  /** The part's data: when any of them changes (compared one by one), the part is tried again. */
  resetKeys?: readonly unknown[];
  children?: ReactNode;
}

interface ErrorBoundaryState {
  failed: boolean;
  resetKeys: readonly unknown[];
}

const noKeys: readonly unknown[] = [];

function sameKeys(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((key, index) => Object.is(key, b[index]));
}

/**
 * Keeps an error of one part of the widget inside it: the part draws nothing, the rest of the
 * widget stays, and the error goes to the log. The part is drawn again when its data changes.
 */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = {
    failed: false,
    resetKeys: this.props.resetKeys ?? noKeys,
  };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(
    props: ErrorBoundaryProps,
    state: ErrorBoundaryState,
  ): Partial<ErrorBoundaryState> | null {
    const resetKeys = props.resetKeys ?? noKeys;
    return sameKeys(resetKeys, state.resetKeys) ? null : { failed: false, resetKeys };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`포미젤: ${this.props.part} 그리기 실패`, error, info.componentStack);
  }

  override render(): ReactNode {
    return this.state.failed ? null : this.props.children;
  }
}
