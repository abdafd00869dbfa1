/**
 * Turns a subscription that resolves later into a clean-up function usable at once: called before
 * the subscription resolves, it ends the subscription as soon as it does. A failed subscription
 * leaves nothing to end.
 */
export function disposeWhenReady(subscription: Promise<() => void>): () => void {
  let disposed = false;
  let unsubscribe: (() => void) | undefined;
  subscription.then(
    (end) => {
      if (disposed) end();
      else unsubscribe = end;
    },
    () => undefined,
  );
  return () => {
    if (disposed) return;
    disposed = true;
    unsubscribe?.();
    unsubscribe = undefined;
  };
}
