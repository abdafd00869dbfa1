// Links meant for a new window (target "_blank", or Ctrl or Shift held) open in the default browser.
(() => {
  const protocols = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event
      .composedPath()
      .find((node) => typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A");
    if (!anchor || !anchor.href) return;
    if (!(anchor.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!protocols.includes(url.protocol)) return;
    event.preventDefault();
    window.__POMIZELL_IPC__?.invoke("shell:opener/open_url", { url: url.href }).catch(() => {});
  });
})();
