export type ViewChoice = { view: "main" } | { view: "sticky"; noteId: string };

const stickyHashRoute = /^#sticky\/([A-Za-z0-9-]{1,64})$/;

/** The view of this page load, from the location's query text and hash. */
export function chooseView(search: string, hash: string): ViewChoice {
  const query = new URLSearchParams(search);
  const routed = stickyHashRoute.exec(hash);
  const noteId = routed ? routed[1] : query.get("noteId");
  const wantsSticky = routed !== null || query.get("view") === "sticky";
  if (wantsSticky && noteId) return { view: "sticky", noteId };
  return { view: "main" };
}
