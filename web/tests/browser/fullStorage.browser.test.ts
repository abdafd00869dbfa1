import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { buildSettings } from "../../src/config/buildSettings";
import { fakeServer, startChromium, type BrowserSession } from "./support/browserSession";
import { openWidget, pullOutStickyNote, screenshot } from "./support/panelPage";
import { serveBuiltPage, type RunningServer } from "./support/servers";

// Web storage filled to its quota: every change the user makes stays on screen, says that it was
// not saved, and leaves storage exactly as it was.

const origin = new URL(buildSettings.serverOrigin).origin;
const memoKey = "pomizell-desktop:memos:v1";
const failureText = "저장 공간이 가득 차서 저장하지 못했어요.";

let session: BrowserSession;
let built: RunningServer;
const pages: Page[] = [];

beforeAll(async () => {
  [built, session] = await Promise.all([serveBuiltPage(), startChromium()]);
  session.context.setDefaultTimeout(8_000);
  await session.context.clock.install();
  await fakeServer(session.context, origin, {
    "/api/pomizell/dialogue": { status: 200, body: '{"entries":[]}' },
  });
});

afterEach(async () => {
  await Promise.all(pages.splice(0).map((page) => page.close().catch(() => undefined)));
});

afterAll(async () => {
  await Promise.all([session?.close(), built?.close()]);
});

/** Fills the origin's web storage until not one more character fits. */
function fillStorage(page: Page): Promise<void> {
  return page.evaluate(() => {
    let size = 1 << 20;
    let index = 0;
    while (size >= 1) {
      try {
        localStorage.setItem(`filler-${index}`, "x".repeat(size));
        index += 1;
      } catch {
        size = Math.floor(size / 2);
      }
    }
  });
}

/** A digest of every stored key and value, so megabytes of filler need not cross over. */
function storageDigest(page: Page): Promise<string> {
  return page.evaluate(async () => {
    const entries = Object.entries(localStorage).sort(([a], [b]) => (a < b ? -1 : 1));
    const bytes = new TextEncoder().encode(JSON.stringify(entries));
    const digest = await crypto.subtle.digest("SHA-256", bytes);
    return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  });
}

const dock = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "포미젤 메뉴" }).getByRole("button", { name: label });

/**
 * The widget with one stored memo, its pad open and the memo pulled out as a sticky note; then
 * storage is filled to its quota.
 */
async function padAndNoteOnFullStorage(text: string, color: string) {
  const stickyMemo = { id: "memo-kept", text, color, pinned: true, createdAt: 1, updatedAt: 1 };
  const page = await openWidget(session.context, built.url, {
    storage: { [memoKey]: JSON.stringify([stickyMemo]) },
  });
  pages.push(page);
  await dock(page, "메모").click();
  const note = await pullOutStickyNote(page);
  pages.push(note);
  await fillStorage(page);
  return { page, note };
}

describe("full web storage", () => {
  it("refuses a new memo, a new to-do and a sticky-note edit visibly, keeping what was stored", async () => {
    const { page, note } = await padAndNoteOnFullStorage("저장된 글", "mint");
    const before = await storageDigest(page);
    const storedMemos = await page.evaluate((key) => localStorage.getItem(key), memoKey);

    const memos = page.locator(".memo-panel");
    await memos.getByPlaceholder("기억해 둘 내용을 적어 줘…").fill("꽉 찬 저장소의 새 메모");
    await memos.getByRole("button", { name: "메모 저장" }).click();
    await expect(memos.getByRole("alert").textContent()).resolves.toBe(failureText);
    await memos.locator(".memo-card p", { hasText: "꽉 찬 저장소의 새 메모" }).waitFor();
    await screenshot(page, "web-memo-pad-storage-full");

    await dock(page, "할 일").click();
    const todos = page.locator(".todo-panel");
    await todos.getByPlaceholder("할 일을 입력해 줘…").fill("꽉 찬 저장소의 할 일");
    await todos.getByPlaceholder("할 일을 입력해 줘…").press("Enter");
    await expect(todos.getByRole("alert").textContent()).resolves.toBe(failureText);
    await todos.locator(".todo-list strong", { hasText: "꽉 찬 저장소의 할 일" }).waitFor();
    await screenshot(page, "web-todo-list-storage-full");

    const typed = "저장된 글에 덧붙인 긴 문장, 저장소가 가득 차서 들어갈 자리가 없어요.";
    await note.locator("textarea").fill(typed);
    await note.clock.runFor(2_000);
    await expect(note.locator(".sticky-save-status").textContent()).resolves.toBe(failureText);
    await expect(note.locator("textarea").inputValue()).resolves.toBe(typed);
    await expect(note.getByText("저장됨").count()).resolves.toBe(0);
    // The pad's card still shows the stored text: the edit never reached storage.
    await expect(page.evaluate((key) => localStorage.getItem(key), memoKey)).resolves.toBe(
      storedMemos,
    );
    await screenshot(note, "web-sticky-note-storage-full");

    expect(await storageDigest(page)).toBe(before);
    await page.reload();
    await page.waitForSelector(".desktop-widget");
    await note.reload();
    await note.waitForSelector(".sticky-note textarea");
    await expect(note.locator("textarea").inputValue()).resolves.toBe("저장된 글");
    expect(await storageDigest(page)).toBe(before);
  });

  it("keeps a memo that could not be stored through a sticky note's write, until it is stored", async () => {
    const { page, note } = await padAndNoteOnFullStorage(
      "포스트잇에 적어 둔 긴 글 ".repeat(20),
      "pink",
    );

    const memos = page.locator(".memo-panel");
    const unsaved = memos.locator(".memo-card", { hasText: "저장 못 한 메모" });
    await memos.getByPlaceholder("기억해 둘 내용을 적어 줘…").fill("저장 못 한 메모");
    await memos.getByRole("button", { name: "메모 저장" }).click();
    await expect(memos.getByRole("alert").textContent()).resolves.toBe(failureText);

    // A shorter text fits where the longer one was: the sticky note's write lands.
    await note.locator("textarea").fill("짧게");
    await note.clock.runFor(2_000);
    await note.locator(".sticky-save-status", { hasText: "저장됨" }).waitFor();
    await memos.locator(".memo-card p", { hasText: "짧게" }).waitFor();
    await unsaved.waitFor();
    await expect(memos.getByRole("alert").textContent()).resolves.toBe(failureText);
    await screenshot(page, "web-memo-pad-unsaved-through-sticky-write");

    // Discarded, nothing is pending: the failure line goes though the write still fails (the
    // room the shorter text left is taken first).
    await fillStorage(page);
    await unsaved.getByRole("button", { name: "메모 삭제" }).click();
    await expect(memos.getByRole("alert").count()).resolves.toBe(0);
    await memos.getByRole("button", { name: "되돌리기" }).click();
    await expect(memos.getByRole("alert").textContent()).resolves.toBe(failureText);

    // Room again: the next change stores it, and the line goes.
    await page.evaluate(() => {
      for (const key of Object.keys(localStorage)) {
        if (key.startsWith("filler-")) localStorage.removeItem(key);
      }
    });
    await unsaved.getByRole("button", { name: "수정" }).click();
    await memos.getByRole("button", { name: "저장", exact: true }).click();
    await expect(memos.getByRole("alert").count()).resolves.toBe(0);
    const stored = await page.evaluate((key) => localStorage.getItem(key), memoKey);
    expect((JSON.parse(stored ?? "[]") as { text: string }[]).map((memo) => memo.text)).toEqual([
      "저장 못 한 메모",
      "짧게",
    ]);
  });

  it("stores the pad's later edit of the sticky note's memo once there is room, a minute later", async () => {
    const { page, note } = await padAndNoteOnFullStorage("한 메모", "yellow");
    const memos = page.locator(".memo-panel");

    await note.locator("textarea").fill("포스트잇에서 먼저 고친 글");
    await note.clock.runFor(2_000);
    await expect(note.locator(".sticky-save-status").textContent()).resolves.toBe(failureText);

    await memos.getByRole("button", { name: "수정" }).click();
    await memos.getByLabel("메모 내용 수정").fill("메모장에서 나중에 고친 글");
    await memos.getByRole("button", { name: "저장", exact: true }).click();
    await expect(memos.getByRole("alert").textContent()).resolves.toBe(failureText);
    await memos.locator(".memo-card p", { hasText: "메모장에서 나중에 고친 글" }).waitFor();
    await screenshot(page, "web-memo-pad-and-sticky-note-storage-full");
    await screenshot(note, "web-sticky-note-and-memo-pad-storage-full");

    await page.evaluate(() => {
      for (const key of Object.keys(localStorage)) {
        if (key.startsWith("filler-")) localStorage.removeItem(key);
      }
    });
    await page.clock.runFor(61_000);
    await page.clock.runFor(61_000);
    await expect(memos.getByRole("alert").count()).resolves.toBe(0);
    const stored = await page.evaluate((key) => localStorage.getItem(key), memoKey);
    expect((JSON.parse(stored ?? "[]") as { text: string }[]).map((memo) => memo.text)).toEqual([
      "메모장에서 나중에 고친 글",
    ]);
    await expect(note.locator("textarea").inputValue()).resolves.toBe("메모장에서 나중에 고친 글");
    await expect(note.locator(".sticky-save-status").textContent()).resolves.toBe("저장됨");
  });
});
