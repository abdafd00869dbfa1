import { buildSettings } from "../config/buildSettings";

export const appVersion = "0.7.31";

export const defaultSpeechLines: readonly string[] = [
  "배에서 꼬르륵… 밥을 조금만 줘!",
  "아직 배가 많이 불러. 잠깐 쉬자!",
  "오늘은 포근한 베개가 생각나…",
  "건강이 조금 걱정돼. 천천히 돌봐 줘.",
  "오늘은 뭘 할까?",
];

export interface BgmTrack {
  id: string;
  name: string;
  src: string;
  sortOrder: number;
}

export interface BgmCatalogue {
  playbackMode: string;
  revision: string;
  tracks: BgmTrack[];
}

function fallbackTrack(n: number): BgmTrack {
  return { id: `bgm-0${n}`, name: `BGM 0${n}`, src: `/pomizell/audio/bgm-0${n}.mp3`, sortOrder: n };
}

export const fallbackBgmCatalogue: BgmCatalogue = {
  playbackMode: "random",
  revision: "desktop-fallback",
  tracks: [1, 2, 3, 4].map(fallbackTrack),
};

/** The mascot's channel on the video platform. */
export const videoChannelId: string = buildSettings.videoChannelId;
