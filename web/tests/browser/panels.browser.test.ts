import { readFile } from "node:fs/promises";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { buildSettings } from "../../src/config/buildSettings";
import {
  fakeServer,
  recordPopups,
  startChromium,
  type BrowserSession,
} from "./support/browserSession";
import {
  openWidget,
  pullOutStickyNote,
  screenshot,
  seriousViolations,
  webStorage,
  type WidgetOptions,
} from "./support/panelPage";
import { serveBuiltPage, type RunningServer } from "./support/servers";

const origin = new URL(buildSettings.serverOrigin).origin;
const keys = {
  settings: "pomizell-desktop:settings:v1",
  memos: "pomizell-desktop:memos:v1",
  todos: "pomizell-desktop:todos:v1",
  alerts: "pomizell.alert-history.v1",
};

let session: BrowserSession;
let built: RunningServer;
const pages: Page[] = [];

beforeAll(async () => {
  [built, session] = await Promise.all([serveBuiltPage(), startChromium()]);
  session.context.setDefaultTimeout(8_000);
  // Every page's timers run on a clock that a test can move on (the clock is the context's).
  await session.context.clock.install();
  await recordPopups(session.context);
  await session.context.grantPermissions(["notifications"], { origin: built.url });
  await fakeServer(session.context, origin, {
    "/api/pomizell/dialogue": { status: 200, body: '{"entries":[]}' },
  });
});

afterEach(async () => {
  await Promise.all(pages.splice(0).map((page) => page.close().catch(() => undefined)));
  // A test that stood the clock still leaves it running for the next.
  await session.context.clock.resume();
});

afterAll(async () => {
  await Promise.all([session?.close(), built?.close()]);
});

async function widget(options?: WidgetOptions): Promise<Page> {
  const page = await openWidget(session.context, built.url, options);
  pages.push(page);
  return page;
}

type StoredRecord = Record<string, unknown>;

async function storedList(page: Page, key: string): Promise<StoredRecord[]> {
  return JSON.parse((await webStorage(page))[key] ?? "[]");
}

async function storedSettings(page: Page): Promise<StoredRecord> {
  return JSON.parse((await webStorage(page))[keys.settings] ?? "{}");
}

const dock = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "포미젤 메뉴" }).getByRole("button", { name: label });

async function expectAccessible(page: Page, selector: string, excused: string[] = []) {
  expect(await seriousViolations(page, selector, excused)).toEqual([]);
}

function memoRecord(id: string, text: string, updatedAt: number, color = "yellow") {
  return { id, text, color, pinned: true, createdAt: updatedAt, updatedAt };
}

describe("the memo pad", () => {
  it("saves a memo with its card and count, deletes it and undoes within five seconds", async () => {
    const page = await widget();
    await dock(page, "메모").click();
    const panel = page.locator(".memo-panel");
    await expect(panel.locator(".panel-empty").textContent()).resolves.toBe(
      "저장한 메모가 아직 없어요.",
    );

    await panel.getByPlaceholder("기억해 둘 내용을 적어 줘…").fill("우유 사 오기\n두 번째 줄");
    await panel.getByRole("combobox").selectOption("mint");
    await panel.getByRole("button", { name: "메모 저장" }).click();
    await expect(panel.locator(".memo-card").getAttribute("data-color")).resolves.toBe("mint");
    await expect(panel.locator("header .panel-header-actions span").textContent()).resolves.toBe(
      "01",
    );
    expect((await storedList(page, keys.memos)).map((memo) => [memo.text, memo.color])).toEqual([
      ["우유 사 오기\n두 번째 줄", "mint"],
    ]);
    await screenshot(page, "web-memo-pad");
    await expectAccessible(page, ".memo-panel");

    // The clock stands still from here, so that only the test moves the undo window on.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
    await panel.getByRole("button", { name: "메모 삭제" }).click();
    await expect(panel.locator(".undo-toast span").textContent()).resolves.toBe(
      "메모를 삭제했어요.",
    );
    expect(await storedList(page, keys.memos)).toEqual([]);
    await page.clock.runFor(4_900);
    await panel.getByRole("button", { name: "되돌리기" }).click();
    await expect(panel.locator(".memo-card").count()).resolves.toBe(1);
    expect(await storedList(page, keys.memos)).toHaveLength(1);

    await panel.getByRole("button", { name: "메모 삭제" }).click();
    await page.clock.runFor(5_001);
    await expect(panel.locator(".undo-toast").count()).resolves.toBe(0);
    expect(await storedList(page, keys.memos)).toEqual([]);
  });

  it("searches, folds long texts, edits in place and warns near the limit", async () => {
    const long = "가".repeat(121);
    const memos = [
      memoRecord("m-long", long, 3),
      memoRecord("m-latin", "Buy MILK", 2, "pink"),
      ...Array.from({ length: 34 }, (_, i) => memoRecord(`m-${i}`, `메모 ${i}`, 1)),
    ];
    const page = await widget({ storage: { [keys.memos]: JSON.stringify(memos) } });
    await dock(page, "메모").click();
    const panel = page.locator(".memo-panel");
    await expect(panel.locator(".capacity-warning").textContent()).resolves.toBe(
      "메모를 4개 더 저장하면 권장 한도에 도달해요.",
    );
    await expect(panel.locator(".capacity-warning").getAttribute("data-level")).resolves.toBe(
      "near",
    );

    const first = panel.locator(".memo-card").first();
    await expect(first.locator("p").textContent()).resolves.toBe(`${"가".repeat(120)}…`);
    await first.getByRole("button", { name: "더보기" }).click();
    await expect(first.locator("p").textContent()).resolves.toBe(long);

    await panel.getByPlaceholder("메모 검색").fill("milk");
    await expect(panel.locator(".memo-search b").textContent()).resolves.toBe("1");
    const card = panel.locator(".memo-card");
    await card.getByRole("button", { name: "수정" }).click();
    const editor = card.getByRole("textbox", { name: "메모 내용 수정" });
    await expect(editor.evaluate((element) => element === document.activeElement)).resolves.toBe(
      true,
    );
    await editor.fill("  Buy oat milk  ");
    await card.getByRole("combobox").selectOption("lavender");
    await card.getByRole("button", { name: "저장" }).click();
    const stored = await storedList(page, keys.memos);
    expect(stored[1]).toMatchObject({ id: "m-latin", text: "Buy oat milk", color: "lavender" });
    await panel.getByPlaceholder("메모 검색").fill("없는 말");
    await expect(panel.locator(".panel-empty").textContent()).resolves.toBe(
      "검색된 메모가 없어요.",
    );
  });

  it("pulls a memo out as a sticky note that edits it, and the pad follows", async () => {
    const page = await widget({
      storage: { [keys.memos]: JSON.stringify([memoRecord("memo-s1", "처음 글", 1)]) },
    });
    await dock(page, "메모").click();
    const note = await pullOutStickyNote(page);
    pages.push(note);
    expect(new URL(note.url()).search).toBe("?view=sticky&noteId=memo-s1");
    await expect(note.locator("textarea").inputValue()).resolves.toBe("처음 글");

    await note.locator("textarea").fill("스티커에서 고친 글");
    await expect(note.locator(".sticky-save-status").textContent()).resolves.toBe("저장 중…");
    await note.getByRole("button", { name: "pink 색상" }).click();
    await page.locator(".memo-card p", { hasText: "스티커에서 고친 글" }).waitFor();
    await expect(page.locator(".memo-card").getAttribute("data-color")).resolves.toBe("pink");
    await note.locator(".sticky-save-status", { hasText: "저장됨" }).waitFor();
    await expect(note.locator(".sticky-note").getAttribute("data-color")).resolves.toBe("pink");

    // The pin flips in storage without the host.
    await note.getByRole("button", { name: "항상 위 끄기" }).click();
    await note.getByRole("button", { name: "항상 위 켜기" }).waitFor();
    expect((await storedList(page, keys.memos))[0]?.pinned).toBe(false);
    await screenshot(note, "web-sticky-note");
    await expectAccessible(note, ".sticky-note");

    await page.getByRole("button", { name: "메모 삭제" }).click();
    await note.getByText("메모를 찾지 못했어요.").waitFor();
    await screenshot(note, "web-sticky-note-missing");
    await page.getByRole("button", { name: "되돌리기" }).click();
    await note.locator(".sticky-note textarea").waitFor();
  });
});

describe("the to-do list", () => {
  it("adds a to-do and takes it through its tabs: completed, reopened, snoozed, cleared", async () => {
    const page = await widget();
    await dock(page, "할 일").click();
    const panel = page.locator(".todo-panel");
    const tab = (label: string) => panel.getByRole("tab", { name: new RegExp(`^${label}`) });
    await expect(panel.locator(".panel-empty").textContent()).resolves.toBe(
      "오늘 할 일이 아직 없어요.",
    );

    await panel.getByPlaceholder("할 일을 입력해 줘…").fill("물 마시기");
    await panel.getByPlaceholder("할 일을 입력해 줘…").press("Enter");
    await panel.getByPlaceholder("할 일을 입력해 줘…").fill("  산책  ");
    await panel.getByRole("combobox", { name: "할 일 반복" }).selectOption("daily");
    await panel.getByRole("button", { name: "추가" }).click();
    await expect(panel.locator(".todo-list > li").count()).resolves.toBe(2);
    await expect(panel.locator(".todo-repeat").textContent()).resolves.toBe("↻ 매일");
    await expect(tab("오늘").textContent()).resolves.toBe("오늘 2");
    await screenshot(page, "web-todo-list");
    await expectAccessible(page, ".todo-panel");

    const water = panel.locator(".todo-list > li", { hasText: "물 마시기" });
    const before = (await storedList(page, keys.todos)).find((todo) => todo.title === "물 마시기");
    await water.getByRole("button", { name: "10분" }).click();
    const snoozed = (await storedList(page, keys.todos)).find((todo) => todo.title === "물 마시기");
    expect(snoozed?.dueAt).toBe(Number(before?.dueAt) + 600_000);

    // A daily to-do moves on to tomorrow: it leaves today for upcoming.
    await panel
      .locator(".todo-list > li", { hasText: "산책" })
      .getByRole("button", { name: "완료" })
      .click();
    await expect(tab("예정").textContent()).resolves.toBe("예정 1");

    await water.getByRole("button", { name: "완료" }).click();
    await expect(tab("완료").textContent()).resolves.toBe("완료 1");
    await tab("완료").click();
    const done = panel.locator(".todo-list > li");
    await expect(done.getAttribute("data-completed")).resolves.toBe("true");
    await expect(done.locator(".todo-snooze").count()).resolves.toBe(0);
    await screenshot(page, "web-todo-list-completed");

    await panel.getByRole("button", { name: "완료 비우기" }).click();
    await expect(panel.locator(".undo-toast span").textContent()).resolves.toBe(
      "완료한 할 일 1개를 삭제했어요.",
    );
    expect((await storedList(page, keys.todos)).map((todo) => todo.title)).toEqual(["산책"]);
    await panel.getByRole("button", { name: "되돌리기" }).click();
    expect((await storedList(page, keys.todos)).map((todo) => todo.title)).toEqual([
      "물 마시기",
      "산책",
    ]);

    await tab("예정").click();
    const walk = panel.locator(".todo-list > li", { hasText: "산책" });
    await walk.getByRole("button", { name: "수정" }).click();
    const editor = panel.getByRole("textbox", { name: "할 일 내용 수정" });
    await editor.fill("저녁 산책");
    await editor.press("Enter");
    await panel.locator(".todo-list strong", { hasText: "저녁 산책" }).waitFor();
  });
});

describe("the alert centre", () => {
  it("lists the week's alerts with the unread badge, acts, marks read and deletes", async () => {
    const now = Date.now();
    const alerts = [
      {
        id: "room-1",
        kind: "game_room",
        title: "새 게임방",
        body: "지금 들어와!",
        createdAt: now - 60_000,
        readAt: null,
        action: { type: "open-url", url: "https://v.video.example/room" },
      },
      {
        id: "reply-1",
        kind: "reply",
        title: "포미의 답장",
        body: "",
        createdAt: now - 120_000,
        readAt: null,
        action: { type: "open-reply" },
      },
      {
        id: "video-1",
        kind: "youtube_video",
        title: "새 영상",
        body: "보러 와",
        createdAt: now - 180_000,
        readAt: now - 1000,
      },
      {
        id: "old-1",
        kind: "other",
        title: "지난주 소식",
        body: "",
        createdAt: now - 8 * 86_400_000,
        readAt: null,
      },
    ];
    const page = await widget({
      storage: { [keys.alerts]: JSON.stringify({ version: 1, alerts }) },
    });
    await page.locator(".floating-alerts").click();
    const centre = page.getByRole("region", { name: "최근 알림 보관함" });
    await expect(
      centre.getByRole("status", { name: "읽지 않은 알림 2개" }).textContent(),
    ).resolves.toBe("2");
    const list = centre.getByRole("list", { name: "최근 7일 알림 목록" });
    await expect(
      list
        .locator("li")
        .evaluateAll((items) => items.map((item) => item.getAttribute("data-read"))),
    ).resolves.toEqual(["false", "false", "true"]);
    await expect(
      list.getByRole("button", { name: "게임방: 새 게임방, 읽지 않음" }).count(),
    ).resolves.toBe(1);
    await screenshot(page, "web-alert-centre");
    // The entries and the mark-read button carry names of their own that do not repeat their
    // visible text word for word.
    await expectAccessible(page, ".notification-center", ["label-content-name-mismatch"]);

    await centre
      .getByRole("button", { name: "확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음" })
      .click();
    await expect(centre.getByRole("status", { name: "읽지 않은 알림 1개" }).count()).resolves.toBe(
      1,
    );
    await expect(
      centre
        .getByRole("button", { name: "확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음" })
        .isDisabled(),
    ).resolves.toBe(true);

    await centre.getByRole("button", { name: "새 영상 알림 삭제" }).click();
    await expect(list.locator("li").count()).resolves.toBe(2);

    // Acting on the reply without a code opens the settings instead and leaves it unread.
    await list.getByRole("button", { name: "문자 답장: 포미의 답장, 읽지 않음" }).click();
    await page.locator(".settings-panel").waitFor();
    await page.keyboard.press("Escape");
    await expect(page.locator(".settings-panel").count()).resolves.toBe(0);
    await page.locator(".floating-alerts").click();
    await centre.getByRole("button", { name: "전체 삭제" }).click();
    await expect(centre.getByRole("status").textContent()).resolves.toBe(
      "최근 7일 동안 도착한 알림이 없어요.",
    );
    await expect(centre.getByRole("button", { name: "전체 삭제" }).isDisabled()).resolves.toBe(
      true,
    );
    const stored = JSON.parse((await webStorage(page))[keys.alerts] ?? "{}");
    expect(stored.alerts).toEqual([]);
    await screenshot(page, "web-alert-centre-empty");
  });
});

describe("the settings panel", () => {
  it("changes its field from every row", async () => {
    const page = await widget();
    await dock(page, "설정").click();
    const panel = page.locator(".settings-panel");
    await panel.waitFor();
    await screenshot(page, "web-settings");
    await expectAccessible(page, ".settings-panel");

    const rows: [string, () => Promise<void>, (stored: StoredRecord) => unknown, unknown][] = [
      [
        "start at login",
        () => panel.getByRole("button", { name: "로그인 시 자동 실행" }).click(),
        (s) => s.autostart,
        true,
      ],
      [
        "always on top",
        () => panel.getByRole("button", { name: "항상 위에 표시" }).click(),
        (s) => s.alwaysOnTop,
        false,
      ],
      [
        "notifications",
        () => panel.getByRole("button", { name: "네이티브 알림 켜기 또는 끄기" }).click(),
        (s) => s.notifications,
        false,
      ],
      [
        "notifications again",
        () => panel.getByRole("button", { name: "네이티브 알림 켜기 또는 끄기" }).click(),
        (s) => s.notifications,
        true,
      ],
      [
        "a category",
        () => panel.getByRole("checkbox", { name: "게임방" }).click(),
        (s) => (s.notificationCategories as StoredRecord).game,
        false,
      ],
      [
        "quiet hours",
        () => panel.getByRole("checkbox", { name: "사용" }).click(),
        (s) => (s.quietHours as StoredRecord).enabled,
        true,
      ],
      [
        "quiet hours start",
        () => panel.getByLabel("시작").fill("23:30"),
        (s) => (s.quietHours as StoredRecord).start,
        "23:30",
      ],
      [
        "quiet hours end",
        () => panel.getByLabel("끝").fill("07:15"),
        (s) => (s.quietHours as StoredRecord).end,
        "07:15",
      ],
      [
        "interface scale",
        () => panel.getByRole("button", { name: "115%" }).click(),
        (s) => s.uiScale,
        1.15,
      ],
      [
        "reduced motion",
        () => panel.getByRole("button", { name: "모션 줄이기" }).click(),
        (s) => s.reducedMotion,
        true,
      ],
      [
        "usage statistics",
        () => panel.getByRole("button", { name: "익명 사용 통계 켜기 또는 끄기" }).click(),
        (s) => s.anonymousTelemetry,
        false,
      ],
    ];
    for (const [name, act, field, expected] of rows) {
      await act();
      await expect
        .poll(async () => field(await storedSettings(page)), { message: name })
        .toEqual(expected);
    }
    await expect(page.locator(".desktop-widget").getAttribute("data-ui-scale")).resolves.toBe(
      "1.15",
    );
    await expect(
      panel.getByRole("button", { name: "115%" }).getAttribute("data-active"),
    ).resolves.toBe("true");
    await expect(
      panel.getByRole("button", { name: "로그인 시 자동 실행" }).getAttribute("data-on"),
    ).resolves.toBe("true");

    // With notifications off the categories cannot change and keep their values.
    await panel.getByRole("button", { name: "네이티브 알림 켜기 또는 끄기" }).click();
    await expect(panel.getByRole("checkbox", { name: "라이브" }).isDisabled()).resolves.toBe(true);
    await expect(panel.getByRole("checkbox", { name: "게임방" }).isChecked()).resolves.toBe(false);
    await screenshot(page, "web-settings-changed");
  });

  it("keeps the six digits of a pasted code in the keyring and nowhere in web storage", async () => {
    const page = await widget({ host: true });
    await dock(page, "설정").click();
    const field = page.getByPlaceholder("000000");
    await expect(field.getAttribute("type")).resolves.toBe("password");
    await field.focus();
    await page.keyboard.insertText("12-34-56");
    await expect(field.inputValue()).resolves.toBe("123456");
    await expect
      .poll(() =>
        page.evaluate(
          () => (window as unknown as { __keyring: { code: string | null } }).__keyring.code,
        ),
      )
      .toBe("123456");
    const everything = JSON.stringify(await webStorage(page));
    expect(everything).not.toContain("123456");
    expect(await storedSettings(page)).not.toHaveProperty("messageAccessCode");

    await field.fill("");
    await page.keyboard.insertText("9 8 7 6 5 4 3");
    await expect
      .poll(() =>
        page.evaluate(
          () => (window as unknown as { __keyring: { code: string | null } }).__keyring.code,
        ),
      )
      .toBe("987654");
  });
});

describe("the backup file", () => {
  const memos = [
    memoRecord("memo-b1", "첫 메모", 200, "pink"),
    memoRecord("memo-b2", "둘째 메모", 100),
  ];
  const todos = [
    {
      id: "todo-b1",
      title: "백업하기",
      dueAt: 1_900_000_000_000,
      completed: false,
      createdAt: 1,
      updatedAt: 2,
      completedAt: null,
      repeat: "weekly",
      notifiedAt: null,
    },
  ];

  async function exportFile(page: Page): Promise<{ name: string; text: string }> {
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "내보내기" }).click(),
    ]);
    return {
      name: download.suggestedFilename(),
      text: await readFile((await download.path())!, "utf8"),
    };
  }

  async function importFile(page: Page, text: string, mode: "merge" | "replace"): Promise<string> {
    const panel = page.locator(".backup-tools");
    await panel.getByRole("combobox", { name: "백업 가져오기 방식" }).selectOption(mode);
    await panel.locator('input[type="file"]').setInputFiles({
      name: "backup.json",
      mimeType: "application/json",
      buffer: Buffer.from(text),
    });
    const message = panel.locator("p");
    await expect.poll(() => message.textContent()).not.toBe("백업을 확인하고 있어요…");
    return (await message.textContent()) ?? "";
  }

  it("exports, then imports into an emptied page in both modes", async () => {
    const page = await widget({
      storage: { [keys.memos]: JSON.stringify(memos), [keys.todos]: JSON.stringify(todos) },
    });
    await dock(page, "설정").click();
    const file = await exportFile(page);
    expect(file.name).toMatch(/^pomizell-backup-\d{4}-\d{2}-\d{2}\.json$/);
    const exported = JSON.parse(file.text);
    expect(exported).toMatchObject({ format: "pomizell-desktop-backup", version: 1, memos, todos });
    expect(file.name.slice(16, 26)).toBe(exported.exportedAt.slice(0, 10));

    for (const [mode, action] of [
      ["replace", "교체"],
      ["merge", "병합"],
    ] as const) {
      const empty = await widget();
      await dock(empty, "설정").click();
      await expect(importFile(empty, file.text, mode)).resolves.toBe(
        `2개 메모와 1개 할 일을 ${action}했어요.`,
      );
      expect(await storedList(empty, keys.memos)).toEqual(memos);
      expect(await storedList(empty, keys.todos)).toEqual(todos);
      await screenshot(empty, `web-backup-${mode}`);
      await empty.close();
    }
  });

  it.each([
    ["not JSON", "{oops", "JSON 파일을 읽을 수 없어요."],
    ["another file", '{"format":"other","version":1}', "포미젤 앱 백업 파일이 아니에요."],
    [
      "a bad second to-do",
      JSON.stringify({
        format: "pomizell-desktop-backup",
        version: 1,
        exportedAt: "2024-05-01T00:00:00.000Z",
        memos: [],
        todos: [todos[0], { id: "x" }],
      }),
      "2번째 할 일 데이터가 올바르지 않아요.",
    ],
  ])("refuses %s and leaves web storage byte for byte as it was", async (_name, text, error) => {
    const page = await widget({
      storage: { [keys.memos]: JSON.stringify(memos), [keys.todos]: JSON.stringify(todos) },
    });
    await dock(page, "설정").click();
    const before = await webStorage(page);
    await expect(importFile(page, text, "replace")).resolves.toBe(error);
    expect(await webStorage(page)).toEqual(before);
  });
});

describe("the panel styles", () => {
  const windowsAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
  const style = (page: Page, selector: string, property: string) =>
    page
      .locator(selector)
      .first()
      .evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
  const fullMemos = JSON.stringify(
    Array.from({ length: 40 }, (_, i) => memoRecord(`m-${i}`, `메모 ${i}`, i)),
  );
  const oneDone = JSON.stringify([
    {
      id: "t-done",
      title: "끝낸 일",
      dueAt: 1,
      completed: true,
      createdAt: 1,
      updatedAt: 1,
      completedAt: 1,
      repeat: "none",
      notifiedAt: null,
    },
  ]);

  it("draw the sticky note with its own stylesheet's values, whatever the page-wide rules", async () => {
    const note = await widget({
      storage: { [keys.memos]: JSON.stringify([memoRecord("memo-look", "노란 포스트잇", 1)]) },
    });
    await note.setViewportSize({ width: 300, height: 280 });
    await note.goto(`${built.url}/?view=sticky&noteId=memo-look`);
    await note.waitForSelector(".sticky-note textarea");
    const expected: [string, string, string][] = [
      [".sticky-note", "background-color", "rgb(255, 243, 180)"],
      [".sticky-note", "grid-template-rows", "31px 23px 190px 22px"],
      [".sticky-note", "padding-top", "5px"],
      [".sticky-note", "border-top", "2px solid rgb(121, 91, 140)"],
      [".sticky-note", "box-shadow", "rgba(255, 255, 255, 0.66) 0px 0px 0px 2px inset"],
      [".sticky-note", "user-select", "none"],
      [".sticky-header", "padding", "0px 4px 0px 8px"],
      [".sticky-header", "font-size", "8px"],
      [".sticky-header", "letter-spacing", "0.7px"],
      [".sticky-header", "color", "rgb(112, 85, 128)"],
      [".sticky-header", "border-bottom", "2px dashed rgba(104, 75, 121, 0.35)"],
      [".sticky-header button", "width", "21px"],
      [".sticky-header button", "height", "19px"],
      [".sticky-color-picker", "padding", "3px 8px"],
      [".sticky-color-picker button", "background-color", "rgb(255, 243, 161)"],
      [".sticky-note textarea", "padding", "13px 10px"],
      [".sticky-note textarea", "font-size", "13px"],
      [".sticky-note textarea", "line-height", "20.15px"],
      [".sticky-note textarea", "color", "rgb(88, 69, 103)"],
      [".sticky-note textarea", "resize", "none"],
      [".sticky-save-status", "font-size", "7px"],
      [".sticky-resize", "width", "22px"],
      [".sticky-resize", "cursor", "nwse-resize"],
    ];
    const actual = await Promise.all(
      expected.map(async ([selector, property]) => [
        selector,
        property,
        await style(note, selector, property),
      ]),
    );
    expect(actual).toEqual(expected);
    await screenshot(note, "web-sticky-note-look");
  });

  it.each([
    ["other platforms", undefined, "0.56", "7px"],
    ["Windows", windowsAgent, "0.72", "10px"],
  ])("follow their data attributes on %s", async (_name, userAgent, doneOpacity, warningSize) => {
    const page = await widget({
      userAgent,
      storage: { [keys.memos]: fullMemos, [keys.todos]: oneDone },
    });
    await dock(page, "메모").click();
    expect(await style(page, ".capacity-warning", "background-color")).toBe("rgb(255, 226, 239)");
    expect(await style(page, ".capacity-warning", "font-size")).toBe(warningSize);
    expect(await style(page, '.memo-card[data-color="yellow"]', "background-color")).toBe(
      "rgb(255, 247, 185)",
    );
    await screenshot(page, `web-memo-pad-full-${userAgent ? "windows" : "other"}`);

    await dock(page, "할 일").click();
    await page.getByRole("tab", { name: /^완료/ }).click();
    expect(await style(page, '.todo-list > li[data-completed="true"]', "opacity")).toBe(
      doneOpacity,
    );
    expect(await style(page, ".todo-copy strong", "text-decoration-line")).toBe("line-through");
    expect(await style(page, ".todo-delete", "color")).toBe("rgb(207, 76, 144)");
    expect(await style(page, ".todo-delete", "font-size")).toBe("15px");
    expect(await style(page, ".todo-delete", "border-top-width")).toBe("0px");
    await screenshot(page, `web-todo-list-done-${userAgent ? "windows" : "other"}`);

    await dock(page, "설정").click();
    const on = '.pixel-toggle[data-on="true"]';
    const off = '.pixel-toggle[data-on="false"]';
    expect(await style(page, on, "background-color")).toBe("rgb(141, 221, 197)");
    expect(await style(page, off, "background-color")).toBe("rgb(214, 201, 219)");
    expect(await style(page, `${on} i`, "transform")).toBe("matrix(1, 0, 0, 1, 18, 0)");
    expect(await style(page, `${off} i`, "transform")).toBe("none");
    if (userAgent)
      expect(await style(page, ".setting-row strong", "font-family")).toMatch(/^DungGeunMo/);
    await screenshot(page, `web-settings-${userAgent ? "windows" : "other"}`);
  });
});
