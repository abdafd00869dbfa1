import { describe, expect, it } from "vitest";
import {
  backgroundCatalogueStorageKey,
  backgroundImageFor,
  fallbackBackgroundCatalogue,
  isKnownBackground,
  loadBackgroundCatalogue,
  parseBackgroundCatalogue,
  saveBackgroundCatalogue,
  timeOfDay,
} from "./backgroundCatalogue";

const room = {
  id: "room",
  sources: {
    morning: "/pomizell/rooms/room-morning.png",
    sunset: "/pomizell/rooms/room-sunset.png",
    night: "/pomizell/rooms/room-night.png",
  },
};
const scene = (id: string, path = `/pomizell/backgrounds/${id}`) => ({
  id,
  sources: { morning: `${path}/m.webp`, sunset: `${path}/s.webp`, night: `${path}/n.webp` },
});
const valid = { revision: "rev-1", backgrounds: [room, scene("lake")] };

class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

const withSource = (path: string) => ({
  revision: "r",
  backgrounds: [room, { id: "odd", sources: { ...scene("odd").sources, night: path } }],
});

describe("parseBackgroundCatalogue", () => {
  it("keeps a valid catalogue, without keys it does not know", () => {
    const extra = {
      ...valid,
      note: "x",
      backgrounds: [
        { ...room, title: "방", sources: { ...room.sources, dusk: "/x.png" } },
        scene("lake"),
      ],
    };
    expect(parseBackgroundCatalogue(extra)).toEqual(valid);
  });

  it.each([
    ["not an object", "catalogue"],
    ["no room", { revision: "r", backgrounds: [scene("lake")] }],
    ["no entries", { revision: "r", backgrounds: [] }],
    [
      "201 entries",
      {
        revision: "r",
        backgrounds: [room, ...Array.from({ length: 200 }, (_, i) => scene(`s${i}`))],
      },
    ],
    ["a repeated id", { revision: "r", backgrounds: [room, scene("lake"), scene("lake")] }],
    ["an id with a capital letter", { revision: "r", backgrounds: [room, scene("Lake")] }],
    ["an id of 65 characters", { revision: "r", backgrounds: [room, scene("a".repeat(65))] }],
    ["a revision of 1,025 characters", { revision: "r".repeat(1025), backgrounds: [room] }],
    ["a revision with a blank", { revision: "r 1", backgrounds: [room] }],
    ["an entry that is not an object", { revision: "r", backgrounds: [room, "lake"] }],
    [
      "a missing light",
      {
        revision: "r",
        backgrounds: [room, { id: "x", sources: { morning: room.sources.morning } }],
      },
    ],
    ["a path with //", withSource("/pomizell/backgrounds//a.png")],
    ["a path with ..", withSource("/pomizell/backgrounds/../a.png")],
    ["a .jpg path", withSource("/pomizell/backgrounds/a.jpg")],
    ["a path of 241 characters", withSource(`/pomizell/backgrounds/${"a".repeat(215)}.png`)],
    ["a path outside the two folders", withSource("/pomizell/avatar/a.png")],
  ])("refuses the whole catalogue for %s", (_name, value) => {
    expect(parseBackgroundCatalogue(value)).toBeNull();
  });

  it("accepts 200 entries and a path of exactly 240 characters", () => {
    const path = `/pomizell/backgrounds/${"a".repeat(214)}.png`;
    expect(path).toHaveLength(240);
    const many = [
      room,
      ...Array.from({ length: 198 }, (_, i) => scene(`s${i}`)),
      withSource(path).backgrounds[1],
    ];
    expect(
      parseBackgroundCatalogue({ revision: "r", backgrounds: many })?.backgrounds,
    ).toHaveLength(200);
  });
});

describe("the stored catalogue", () => {
  it.each([
    ["nothing stored", undefined],
    ["a JSON error", "{"],
    ["an invalid catalogue", JSON.stringify({ revision: "r", backgrounds: [scene("lake")] })],
  ])("gives the built-in catalogue for %s", (_name, stored) => {
    const storage = new MemoryStorage();
    if (stored !== undefined) storage.setItem(backgroundCatalogueStorageKey, stored);
    expect(loadBackgroundCatalogue(storage as unknown as Storage)).toBe(
      fallbackBackgroundCatalogue,
    );
  });

  it("gives the built-in catalogue when storage cannot be read, and ignores a failed write", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    } as unknown as Storage;
    expect(loadBackgroundCatalogue(broken)).toBe(fallbackBackgroundCatalogue);
    expect(() => saveBackgroundCatalogue(valid, broken)).not.toThrow();
  });

  it("reads back what it saved", () => {
    const storage = new MemoryStorage() as unknown as Storage;
    saveBackgroundCatalogue(valid, storage);
    expect(loadBackgroundCatalogue(storage)).toEqual(valid);
  });
});

describe("the built-in catalogue", () => {
  it("is valid, holds 49 scenes with room first, in two revision folders", () => {
    expect(parseBackgroundCatalogue(fallbackBackgroundCatalogue)).toEqual(
      fallbackBackgroundCatalogue,
    );
    const { backgrounds, revision } = fallbackBackgroundCatalogue;
    expect(backgrounds).toHaveLength(49);
    expect(backgrounds[0]).toEqual(room);
    expect(backgrounds.at(-1)?.id).toBe("hamburger-shop");
    expect(revision).toBe(
      "desktop-fallback-bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1",
    );
    expect(backgrounds.find((entry) => entry.id === "street")?.sources.sunset).toBe(
      "/pomizell/backgrounds/r2/bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1/street/sunset.webp",
    );
    expect(backgrounds.find((entry) => entry.id === "subway")?.sources.night).toBe(
      "/pomizell/backgrounds/r2/bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8/subway/night.webp",
    );
  });
});

const at = (hour: number, minute = 0) => new Date(2026, 3, 5, hour, minute).getTime();

describe("timeOfDay and backgroundImageFor", () => {
  it.each([
    ["05:59", at(5, 59), "night"],
    ["06:00", at(6), "morning"],
    ["17:59", at(17, 59), "morning"],
    ["18:00", at(18), "sunset"],
    ["19:59", at(19, 59), "sunset"],
    ["20:00", at(20), "night"],
    ["00:00", at(0), "night"],
  ])("%s is %s", (_name, time, light) => {
    expect(timeOfDay(time)).toBe(light);
  });

  it("draws room at 09:00 with nothing stored and nothing from the server", () => {
    expect(backgroundImageFor("room", at(9))).toBe("/pomizell/rooms/room-morning.png");
  });

  it("draws the room of the current light for an id the catalogue lacks", () => {
    expect(backgroundImageFor("spaceship", at(21), valid)).toBe("/pomizell/rooms/room-night.png");
    expect(backgroundImageFor("lake", at(18, 30), valid)).toBe("/pomizell/backgrounds/lake/s.webp");
  });

  it.each([
    ["a known id", "lake", true],
    ["an unknown id", "sea", false],
    ["a number", 3, false],
  ])("isKnownBackground of %s", (_name, id, known) => {
    expect(isKnownBackground(id, valid)).toBe(known);
  });
});
