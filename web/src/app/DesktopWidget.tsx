import { useEffect, useState } from "react";
import {
  applicationVersion,
  disposeWhenReady,
  hasHost,
  hideCurrentWindow,
  launchGame,
  subscribeCloseRequested,
} from "../host/bridge";
import { fetchDialogue } from "../server/endpoints";
import { useSettings } from "../settings/useSettings";
import { appVersion, defaultSpeechLines } from "./constants";

const ignore = (): void => undefined;

function speechLinesOf(answer: unknown): string[] {
  const entries = (answer as { entries?: unknown } | null)?.entries;
  if (!Array.isArray(entries)) return [];
  return entries
    .filter((entry): entry is { kind: "speech"; content: string } => {
      const candidate = entry as { kind?: unknown; content?: unknown } | null;
      return candidate?.kind === "speech" && typeof candidate.content === "string";
    })
    .map((entry) => entry.content);
}

function useVersionLabel(): string {
  const [version, setVersion] = useState(appVersion);
  useEffect(() => {
    let live = true;
    applicationVersion().then((shown) => live && setVersion(shown), ignore);
    return () => {
      live = false;
    };
  }, []);
  return hasHost() ? `v${version}` : `v${version} 웹 미리보기`;
}

function useSpeechLines(): string[] {
  const [lines, setLines] = useState<string[]>([...defaultSpeechLines]);
  useEffect(() => {
    let live = true;
    fetchDialogue().then((answer) => {
      if (live) setLines([...new Set([...defaultSpeechLines, ...speechLinesOf(answer)])]);
    }, ignore);
    return () => {
      live = false;
    };
  }, []);
  return lines;
}

/** The main widget: closing its window only hides it. */
export function DesktopWidget() {
  useSettings();
  const versionLabel = useVersionLabel();
  const lines = useSpeechLines();

  useEffect(
    () => disposeWhenReady(subscribeCloseRequested(() => void hideCurrentWindow().catch(ignore))),
    [],
  );

  return (
    <main className="widget-placeholder">
      <section className="widget-card" aria-label="포미젤">
        <h1 className="widget-title">포미젤</h1>
        <p className="widget-line" data-testid="speech-line">
          {lines[lines.length - 1]}
        </p>
        <p className="widget-version" data-testid="version-label">
          {versionLabel}
        </p>
        <button
          type="button"
          className="widget-launch"
          onClick={() => void launchGame().catch(ignore)}
        >
          실행
        </button>
      </section>
    </main>
  );
}
