import settings from "../../../config/build-settings.json";

// The build settings that the host build reads too; a build-time variable may replace the origin.
export interface PartnerGameSetting {
  id: string;
  title: string;
  href: string;
  roomLookupPath: string;
}

export const buildSettings: {
  applicationIdentifier: string;
  serverOrigin: string;
  linkHosts: string[];
  partnerGames: PartnerGameSetting[];
  relayedGameId: string;
  videoChannelId: string;
} = settings;

/** The mascot's channel on the video platform. */
export const videoChannelId: string = buildSettings.videoChannelId;
