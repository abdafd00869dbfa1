import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { DesktopWidget } from "./app/DesktopWidget";
import { StickyNoteView } from "./app/StickyNoteView";
import { chooseView } from "./app/viewChoice";
import { isWindowsPlatform } from "./host/bridge";
import { noteStorageAtStart } from "./storage/storageAtStart";
import "./styles.css";

// Before anything is written: an engine that could not read its storage shows it empty.
noteStorageAtStart();

const choice = chooseView(window.location.search, window.location.hash);
document.documentElement.dataset.platform = isWindowsPlatform() ? "windows" : "other";
document.documentElement.dataset.view = choice.view;

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      {choice.view === "sticky" ? <StickyNoteView noteId={choice.noteId} /> : <DesktopWidget />}
    </StrictMode>,
  );
}
