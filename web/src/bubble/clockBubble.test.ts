import { describe, expect, it } from "vitest";
import { clockBubble } from "./clockBubble";
import { momentSpeechLines } from "./momentSpeechLines";

const local = (month: number, day: number, hour: number, minute: number, year = 2026) =>
  new Date(year, month - 1, day, hour, minute).getTime();

describe("clockBubble", () => {
  it.each([
    ["Sunday 1 March, 00:05", local(3, 1, 0, 5), "03.01(일) 00:05"],
    ["Wednesday 31 December, 23:59", local(12, 31, 23, 59, 2025), "12.31(수) 23:59"],
    ["Friday 7 March, 09:05", local(3, 7, 9, 5, 2025), "03.07(금) 09:05"],
    ["Saturday 10 October, 12:30", local(10, 10, 12, 30), "10.10(토) 12:30"],
  ])("%s", (_name, now, text) => {
    expect(clockBubble(now)).toEqual({ id: "clock", tone: "purple", text });
  });
});

describe("momentSpeechLines", () => {
  const dawn = ["아직 안 잔 거야? 조금은 쉬어도 괜찮아.", "새벽 공기가 조용해서 좋다\u2026"];
  const morning = ["좋은 아침! 오늘도 같이 시작하자.", "아침 햇살이 반짝반짝해!"];
  const afternoon = ["오후도 천천히, 우리 페이스로 하자.", "잠깐 스트레칭 할까?"];
  const evening = ["오늘 하루도 수고했어!", "저녁이다. 포근하게 쉬어 가자."];
  const night = ["늦은 밤이야. 내가 조용히 옆에 있을게.", "오늘 하루, 잘 버텨어!"];

  it.each([
    ["05:59", 5, 59, dawn],
    ["06:00", 6, 0, morning],
    ["11:59", 11, 59, morning],
    ["12:00", 12, 0, afternoon],
    ["16:59", 16, 59, afternoon],
    ["17:00", 17, 0, evening],
    ["21:59", 21, 59, evening],
    ["22:00", 22, 0, night],
    ["23:59", 23, 59, night],
    ["00:00", 0, 0, dawn],
  ])("%s opens with its period's two lines", (_name, hour, minute, lines) => {
    expect(momentSpeechLines(new Date(2026, 6, 10, hour, minute)).slice(0, 2)).toEqual(lines);
  });

  const winter = ["추우니까 따뜻하게 입어!", "겨울 밤은 별이 더 반짝이는 것 같아."];
  const spring = ["봄바람이 살랑살랑해. 꽃구경 가고 싶다!", "새로 시작하기 좋은 계절이야."];
  const summer = ["여름엔 시원한 BGM이 딱이야!", "더위 먹지 않게 물 꼭 챙겨!"];
  const autumn = ["가을 하늘이 픽셀처럼 맑아.", "포근한 음악이 잘 어울리는 계절이야."];
  it.each([
    ["January", 1, winter],
    ["February", 2, winter],
    ["March", 3, spring],
    ["May", 5, spring],
    ["June", 6, summer],
    ["August", 8, summer],
    ["September", 9, autumn],
    ["November", 11, autumn],
    ["December", 12, winter],
  ])("%s ends with its season's two lines", (_name, month, lines) => {
    expect(momentSpeechLines(new Date(2026, month - 1, 15, 9)).slice(2)).toEqual(lines);
  });

  it("gives the afternoon and summer lines at 14:00 on 10 July", () => {
    expect(momentSpeechLines(new Date(2026, 6, 10, 14))).toEqual([...afternoon, ...summer]);
  });
});
