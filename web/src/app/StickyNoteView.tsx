import { useEffect } from "react";
import { showCurrentWindowWhenReady } from "../host/bridge";

/** One memo in its own window. */
export function StickyNoteView({ noteId }: { noteId: string }) {
  useEffect(() => {
    showCurrentWindowWhenReady().catch(() => undefined);
  }, []);

  return (
    <main className="sticky-note" data-note-id={noteId}>
      <header className="sticky-header">MEMO</header>
    </main>
  );
}
