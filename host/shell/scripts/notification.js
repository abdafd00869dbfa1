// The page's web-notification object, carried by the shell's notification facility: the
// permission query and request, and notifications, go to the desktop's notification server.
(() => {
  const ipc = window.__POMIZELL_IPC__;
  if (!ipc || Object.prototype.hasOwnProperty.call(window, "__POMIZELL_NOTIFICATION__")) return;
  Object.defineProperty(window, "__POMIZELL_NOTIFICATION__", { value: true });

  // Permission follows whether a notification server answers. Only "granted" is kept: a server
  // that comes up later is found by the next request.
  let permission = "default";
  const shown = new Map();
  let listening = null;

  function listenForOutcomes() {
    listening ??= Promise.all([
      ipc.listen("notification-activated", (id) => shown.get(id)?._outcome("click")),
      ipc.listen("notification-closed", (id) => shown.get(id)?._outcome("close")),
    ]);
    return listening;
  }

  class Notification extends EventTarget {
    #id = null;
    #closed = false;

    constructor(title, options = {}) {
      super();
      if (arguments.length === 0) throw new TypeError("Notification needs a title.");
      this.title = String(title);
      this.body = options?.body == null ? "" : String(options.body);
      this.tag = options?.tag == null ? "" : String(options.tag);
      this.data = options?.data ?? null;
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      listenForOutcomes()
        .then(() =>
          ipc.invoke("shell:notification/notify", {
            title: this.title,
            body: this.body,
          }),
        )
        .then(
          (id) => {
            this.#id = id;
            if (this.#closed) return;
            shown.set(id, this);
            this.#fire("show");
          },
          () => this.#fire("error"),
        );
    }

    static get permission() {
      return permission;
    }

    static get maxActions() {
      return 0;
    }

    static async requestPermission(callback) {
      let answer;
      try {
        answer = await ipc.invoke("shell:notification/request_permission");
      } catch {
        answer = "denied";
      }
      if (answer !== "granted" && answer !== "default") answer = "denied";
      if (answer === "granted") permission = "granted";
      if (typeof callback === "function") callback(answer);
      return answer;
    }

    close() {
      if (this.#closed) return;
      this.#closed = true;
      if (this.#id !== null) shown.delete(this.#id);
      this.#fire("close");
    }

    // A click or the server's closing, as the facility reports it.
    _outcome(type) {
      if (this.#closed) return;
      if (type === "click") return this.#fire("click");
      this.close();
    }

    #fire(type) {
      const event = new Event(type, { cancelable: type === "click" });
      const handler = this[`on${type}`];
      try {
        if (typeof handler === "function") handler.call(this, event);
      } catch (error) {
        console.error(error);
      }
      this.dispatchEvent(event);
    }
  }

  Object.defineProperty(window, "Notification", {
    value: Notification,
    writable: true,
    configurable: true,
    enumerable: false,
  });
})();
