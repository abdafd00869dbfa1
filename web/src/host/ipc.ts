// The page's raw link to the desktop shell. Everything else reaches the host through bridge.ts.

export interface PomizellIpc {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  readonly windowLabel: string;
}

declare global {
  interface Window {
    __POMIZELL_IPC__?: PomizellIpc;
  }
}

/** A rejected host or shell call; the message is the host's own text. */
export class HostCallError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "HostCallError";
  }
}

const noHostText = "데스크톱 앱에서만 할 수 있어요.";

function currentIpc(): PomizellIpc | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__POMIZELL_IPC__;
}

/** True when the page runs inside the desktop host; looked up at every use. */
export function hasHost(): boolean {
  return currentIpc() !== undefined;
}

export function currentWindowLabel(): string | undefined {
  return currentIpc()?.windowLabel;
}

function rejectionText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export async function invokeHost<T = unknown>(
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  const ipc = currentIpc();
  if (!ipc) throw new HostCallError(noHostText);
  try {
    return (await (args === undefined ? ipc.invoke(command) : ipc.invoke(command, args))) as T;
  } catch (reason) {
    throw new HostCallError(rejectionText(reason));
  }
}

export async function listenHost(
  event: string,
  handler: (payload: unknown) => void,
): Promise<() => void> {
  const ipc = currentIpc();
  if (!ipc) throw new HostCallError(noHostText);
  try {
    return await ipc.listen(event, handler);
  } catch (reason) {
    throw new HostCallError(rejectionText(reason));
  }
}
