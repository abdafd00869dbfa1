import { gamePageUrl, serverOrigin } from "../config/serverOrigin";
import { openExternalUrl, openGameWindow, openLinkWindow } from "./commands";
import { openInDefaultBrowser } from "./facilities";
import { HostCallError, hasHost } from "./ipc";
import { isWebAddress, linkPopup, openPopup } from "./popups";
import { isNativeWindows } from "./platform";

const invalidLinkText = "링크 주소가 올바르지 않아요.";

/** The link as a URL; only absolute http and https links are opened, on every path. */
function parseLink(url: string): URL {
  let link: URL;
  try {
    link = new URL(url);
  } catch {
    throw new HostCallError(invalidLinkText);
  }
  if (!isWebAddress(link)) throw new HostCallError(invalidLinkText);
  return link;
}

function isServerDiskImage(link: URL): boolean {
  const serverHost = new URL(serverOrigin).hostname;
  const onServer = link.hostname === serverHost || link.hostname === `www.${serverHost}`;
  return link.protocol === "https:" && onServer && link.pathname.toLowerCase().endsWith(".dmg");
}

/** Opens a link the way the platform wants it; rejects when the link or the host refuses. */
export async function openLink(url: string): Promise<void> {
  const link = parseLink(url);
  if (isNativeWindows()) return openExternalUrl(link.href);
  if (hasHost() && isServerDiskImage(link)) return openInDefaultBrowser(link.href);
  if (hasHost()) return openLinkWindow(url);
  openPopup(linkPopup(url));
}

/** Opens the game page. */
export async function launchGame(): Promise<void> {
  if (isNativeWindows()) return openExternalUrl(gamePageUrl);
  return openGameWindow();
}
