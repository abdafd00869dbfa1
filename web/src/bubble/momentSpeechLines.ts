// Lines for the moment: two for the period of the local hour, two for the season of the month.

const periodLines: readonly { until: number; lines: readonly [string, string] }[] = [
  { until: 6, lines: ["아직 안 잔 거야? 조금은 쉬어도 괜찮아.", "새벽 공기가 조용해서 좋다…"] },
  { until: 12, lines: ["좋은 아침! 오늘도 같이 시작하자.", "아침 햇살이 반짝반짝해!"] },
  { until: 17, lines: ["오후도 천천히, 우리 페이스로 하자.", "잠깐 스트레칭 할까?"] },
  { until: 22, lines: ["오늘 하루도 수고했어!", "저녁이다. 포근하게 쉬어 가자."] },
  { until: 24, lines: ["늦은 밤이야. 내가 조용히 옆에 있을게.", "오늘 하루, 잘 버텨어!"] },
];

const spring = ["봄바람이 살랑살랑해. 꽃구경 가고 싶다!", "새로 시작하기 좋은 계절이야."];
const summer = ["여름엔 시원한 BGM이 딱이야!", "더위 먹지 않게 물 꼭 챙겨!"];
const autumn = ["가을 하늘이 픽셀처럼 맑아.", "포근한 음악이 잘 어울리는 계절이야."];
const winter = ["추우니까 따뜻하게 입어!", "겨울 밤은 별이 더 반짝이는 것 같아."];

/** Season lines by month index 0 (January) to 11 (December). */
const seasonByMonth = [
  winter,
  winter,
  spring,
  spring,
  spring,
  summer,
  summer,
  summer,
  autumn,
  autumn,
  autumn,
  winter,
] as const;

function periodOf(hour: number): readonly string[] {
  return periodLines.find((period) => hour < period.until)?.lines ?? [];
}

export function momentSpeechLines(date: Date = new Date()): string[] {
  return [...periodOf(date.getHours()), ...(seasonByMonth[date.getMonth()] ?? [])];
}
