// What the mascot says when tapped, and the speech lines the dialogue request adds.

export const defaultSpeechLines: readonly string[] = [
  "배에서 꼬르륵… 밥을 조금만 줘!",
  "아직 배가 많이 불러. 잠깐 쉬자!",
  "오늘은 포근한 베개가 생각나…",
  "건강이 조금 걱정돼. 천천히 돌봐 줘.",
  "오늘은 뭘 할까?",
];

const lastResortLine = "오늘은 뭘 할까?";

function unique(lines: readonly string[]): string[] {
  return [...new Set(lines)];
}

/** The lines a tap draws from: speech lines, then the moment's lines, each once, without the last tap's line. */
export function tapLinePool(
  speechLines: readonly string[],
  momentLines: readonly string[],
  lastTapLine: string | null,
): string[] {
  const pool = unique([...speechLines, ...momentLines]);
  return pool.length > 1 ? pool.filter((line) => line !== lastTapLine) : pool;
}

/** One line of the pool, uniformly at random (`random` gives a number in [0, 1)). */
export function pickTapLine(pool: readonly string[], random: () => number = Math.random): string {
  if (pool.length === 0) return lastResortLine;
  return pool[Math.min(pool.length - 1, Math.floor(random() * pool.length))] ?? lastResortLine;
}

/** The default lines followed by the dialogue answer's speech entries, each line once. */
export function speechLinesFrom(answer: unknown): string[] {
  const entries = (answer as { entries?: unknown } | null)?.entries;
  const spoken = Array.isArray(entries)
    ? entries
        .filter((entry): entry is { kind: "speech"; content: string } => {
          const candidate = entry as { kind?: unknown; content?: unknown } | null;
          return candidate?.kind === "speech" && typeof candidate.content === "string";
        })
        .map((entry) => entry.content)
    : [];
  return unique([...defaultSpeechLines, ...spoken]);
}
