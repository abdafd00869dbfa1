import { requestServerJson } from "../server/serverRequest";
import { normalizeAvatarCatalogue, type AvatarCatalogue } from "./catalogue";

function field(answer: unknown, key: string): unknown {
  return answer !== null && typeof answer === "object"
    ? (answer as Record<string, unknown>)[key]
    : undefined;
}

/**
 * The three catalogue requests go out together; any failure fails the whole. The lists come back
 * normalised, so that no entry can break the picture.
 */
export async function fetchAvatarCatalogue(): Promise<AvatarCatalogue> {
  const [assets, palettes, age14] = await Promise.all([
    requestServerJson("/api/pomizell/avatar-assets"),
    requestServerJson("/api/pomizell/avatar-palettes"),
    requestServerJson("/api/pomizell/avatar-age14-runtime"),
  ]);
  return normalizeAvatarCatalogue({
    assets: field(assets, "assets"),
    palettes: field(palettes, "palettes"),
    age14Assets: field(age14, "assets"),
  });
}
