import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";

function Placeholder() {
  return <main className="placeholder">포미젤</main>;
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Placeholder />
    </StrictMode>,
  );
}
