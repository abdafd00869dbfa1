// The page's door to the host: commands with one JSON object of arguments, and host events.
(() => {
  // Only the embedded page gets the door; the host checks the origin again on every call.
  if (location.origin !== __LOCAL_ORIGIN__) return;
  const channel = window.webkit?.messageHandlers?.pomizell;
  if (!channel || Object.prototype.hasOwnProperty.call(window, "__POMIZELL_IPC__")) return;
  const post = channel.postMessage.bind(channel);
  // Only this script, in the main frame, knows the key; the host refuses messages without it.
  const key = __BRIDGE_KEY__;
  const listeners = new Map();

  async function invoke(command, args = {}) {
    if (typeof command !== "string") throw "명령 이름이 올바르지 않아요.";
    const message = JSON.stringify({ command, args: args ?? {} });
    try {
      return await post(key + message);
    } catch (error) {
      // The host's text comes as the message of the rejection.
      throw typeof error?.message === "string" ? error.message : String(error);
    }
  }

  async function listen(event, handler) {
    if (typeof handler !== "function") throw "이벤트 처리기가 올바르지 않아요.";
    const id = await invoke("shell:event/listen", { event });
    listeners.set(id, { event, handler });
    return () => {
      if (listeners.delete(id)) invoke("shell:event/unlisten", { event, id }).catch(() => {});
    };
  }

  function deliver(event, payload) {
    for (const listener of [...listeners.values()]) {
      if (listener.event !== event) continue;
      try {
        listener.handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, "__POMIZELL_IPC__", {
    value: Object.freeze({ invoke, listen, windowLabel: __WINDOW_LABEL__, deliver }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
