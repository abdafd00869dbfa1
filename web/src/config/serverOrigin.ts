import { buildSettings } from "./buildSettings";

function chosenOrigin(): string {
  const override = import.meta.env.VITE_POMIZELL_SERVER_ORIGIN;
  const text = typeof override === "string" && override.trim() !== "" ? override.trim() : null;
  return new URL(text ?? buildSettings.serverOrigin).origin;
}

/** The maker's web origin, without a trailing slash. */
export const serverOrigin: string = chosenOrigin();

/** The game page on the server origin. */
export const gamePageUrl = `${serverOrigin}/pomizell`;

/** Absolute http(s) texts stay as they are; anything else is resolved against the server origin. */
export function resolveServerUrl(text: string): string {
  if (text.startsWith("http://") || text.startsWith("https://")) return text;
  return new URL(text, serverOrigin).toString();
}

/**
 * `resolveServerUrl` for a path the server sent: none when it does not parse as an address (an
 * absolute one such as "https://[bad" included), so the caller can leave that image out.
 */
export function checkedServerUrl(text: string): string | undefined {
  try {
    const resolved = resolveServerUrl(text);
    new URL(resolved);
    return resolved;
  } catch {
    return undefined;
  }
}
