// A URL handler registered for the test session as the default for https (and http) links: a
// desktop entry whose program appends each link it gets to a file, so that a test sees exactly
// what the desktop's default browser would have been handed.
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const entryName = "pomizell-test-url-handler.desktop";

function sessionFolder(variable) {
  const folder = process.env[variable];
  if (!folder) throw new Error(`${variable} is not set; run inside desktop-session.sh`);
  return folder;
}

export class UrlHandler {
  static register() {
    const handler = new UrlHandler();
    const dataHome = sessionFolder("XDG_DATA_HOME");
    const configHome = sessionFolder("XDG_CONFIG_HOME");
    const applications = join(dataHome, "applications");
    mkdirSync(applications, { recursive: true });
    mkdirSync(configHome, { recursive: true });

    handler.received = join(dataHome, "pomizell-test-url-handler.links");
    handler.script = join(dataHome, "pomizell-test-url-handler.sh");
    handler.entry = join(applications, entryName);
    handler.mimeapps = join(configHome, "mimeapps.list");
    handler.previousMimeapps = existsSync(handler.mimeapps)
      ? readFileSync(handler.mimeapps, "utf8")
      : null;

    writeFileSync(handler.received, "");
    writeFileSync(handler.script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${handler.received}'\n`);
    chmodSync(handler.script, 0o755);
    writeFileSync(
      handler.entry,
      [
        "[Desktop Entry]",
        "Type=Application",
        "Name=Pomizell test URL handler",
        `Exec=${handler.script} %u`,
        "MimeType=x-scheme-handler/https;x-scheme-handler/http;",
        "NoDisplay=true",
        "",
      ].join("\n"),
    );
    // Replaces the session's defaults until unregister() puts them back.
    writeFileSync(
      handler.mimeapps,
      [
        "[Default Applications]",
        `x-scheme-handler/https=${entryName}`,
        `x-scheme-handler/http=${entryName}`,
        "",
      ].join("\n"),
    );
    return handler;
  }

  // The links handed over so far, one per launch.
  links() {
    return readFileSync(this.received, "utf8").split("\n").filter(Boolean);
  }

  // Forgets the links received so far.
  clear() {
    writeFileSync(this.received, "");
  }

  unregister() {
    if (this.previousMimeapps === null) rmSync(this.mimeapps, { force: true });
    else writeFileSync(this.mimeapps, this.previousMimeapps);
    for (const file of [this.entry, this.script, this.received]) rmSync(file, { force: true });
  }
}
