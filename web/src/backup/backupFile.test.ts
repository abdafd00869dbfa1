import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { importedMemoId, memoStorageKey, sortMemos, type Memo } from "../memos/memoStore";
import { MemoryStorage } from "../testing/fakeHost";
import { sortTodos, todoStorageKey, type TodoItem } from "../todos/todoStore";
import {
  applyBackup,
  backupFileName,
  buildBackupJson,
  parseBackup,
  type BackupFile,
} from "./backupFile";
import { importBackup, importFailedText, notUtf8Text } from "./backupTransfer";

const memo = (id: string, updatedAt: number, text = id): Memo => ({
  id,
  text,
  color: "pink",
  pinned: false,
  createdAt: 1,
  updatedAt,
});

const todo = (id: string, dueAt: number, updatedAt = 1): TodoItem => ({
  id,
  title: id,
  dueAt,
  completed: false,
  createdAt: 1,
  updatedAt,
  completedAt: null,
  repeat: "none",
  notifiedAt: null,
});

const exportedAt = Date.UTC(2024, 4, 1, 9, 30);
const memos = [memo("m1", 10), memo("m2", 30)];
const todos = [todo("t1", 500), todo("t2", 100)];

function fileWith(fields: Record<string, unknown>): string {
  return JSON.stringify({ ...JSON.parse(buildBackupJson(memos, todos, exportedAt)), ...fields });
}

describe("the file", () => {
  it("is the record with two-space indentation, no final newline, named by its UTC date", () => {
    const text = buildBackupJson(memos, todos, exportedAt);
    expect(text).toBe(
      JSON.stringify(
        {
          format: "pomizell-desktop-backup",
          version: 1,
          exportedAt: "2024-05-01T09:30:00.000Z",
          memos,
          todos,
        },
        null,
        2,
      ),
    );
    expect(text.endsWith("\n")).toBe(false);
    expect(Object.keys(JSON.parse(text))).toEqual([
      "format",
      "version",
      "exportedAt",
      "memos",
      "todos",
    ]);
    expect(backupFileName(Date.UTC(2024, 4, 31, 23, 30))).toBe("pomizell-backup-2024-05-31.json");
  });

  it("reads back what it wrote", () => {
    const parsed = parseBackup(buildBackupJson(memos, todos, exportedAt));
    expect(parsed).toEqual({
      ok: true,
      backup: {
        format: "pomizell-desktop-backup",
        version: 1,
        exportedAt: "2024-05-01T09:30:00.000Z",
        memos,
        todos,
      },
    });
  });

  it.each([
    ["no JSON", "{oops", "JSON 파일을 읽을 수 없어요."],
    ["a list", "[]", "포미젤 앱 백업 파일이 아니에요."],
    ["the version as a text", fileWith({ version: "1" }), "포미젤 앱 백업 파일이 아니에요."],
    ["another format", fileWith({ format: "pomizell-memos" }), "포미젤 앱 백업 파일이 아니에요."],
    ["a bad export time", fileWith({ exportedAt: "어제" }), "백업 생성 시간이 올바르지 않아요."],
    ["no memos", fileWith({ memos: undefined }), "포미젤 메모 백업 파일이 아니에요."],
    ["memos as a text", fileWith({ memos: "[]" }), "포미젤 메모 백업 파일이 아니에요."],
    [
      "a bad memo",
      fileWith({ memos: [memos[0], { id: "x", text: 3 }] }),
      "2번째 메모 데이터가 올바르지 않아요.",
    ],
    [
      "a bad second to-do",
      fileWith({ todos: [todos[0], { id: "x", title: "y" }] }),
      "2번째 할 일 데이터가 올바르지 않아요.",
    ],
    ["no to-dos", fileWith({ todos: undefined }), "포미젤 할 일 백업 파일이 아니에요."],
  ])("refuses %s", (_name, text, error) => {
    expect(parseBackup(text)).toEqual({ ok: false, error });
  });

  it("takes the wrapped list forms", () => {
    const text = fileWith({
      memos: { format: "pomizell-memos", notes: memos },
      todos: { format: "pomizell-todos", items: todos },
    });
    expect(parseBackup(text)).toMatchObject({ ok: true, backup: { memos, todos } });
  });
});

describe("applying a backup", () => {
  const backup = (fileMemos: Memo[], fileTodos: TodoItem[]): BackupFile => ({
    format: "pomizell-desktop-backup",
    version: 1,
    exportedAt: "2024-05-01T09:30:00.000Z",
    memos: fileMemos,
    todos: fileTodos,
  });

  it("replaces with the file's lists, memos newest first and to-dos by due time", () => {
    const next = applyBackup(
      { memos: [memo("old", 99)], todos: [] },
      backup(memos, todos),
      "replace",
    );
    expect(next.memos.map((entry) => entry.id)).toEqual(["m2", "m1"]);
    expect(next.todos.map((entry) => entry.id)).toEqual(["t2", "t1"]);
  });

  it("merges by id: the newer wins, the file on a tie", () => {
    const current = {
      memos: [memo("m1", 50, "mine"), memo("m2", 30, "mine")],
      todos: [todo("t1", 500, 9)],
    };
    const next = applyBackup(current, backup(memos, [todo("t1", 600, 1), todo("t3", 50)]), "merge");
    expect(next.memos.map((entry) => [entry.id, entry.text])).toEqual([
      ["m1", "mine"],
      ["m2", "m2"],
    ]);
    expect(next.todos.map((entry) => [entry.id, entry.dueAt])).toEqual([
      ["t3", 50],
      ["t1", 500],
    ]);
  });
});

/** Web storage that refuses writes of one key. */
class StorageRefusing extends MemoryStorage {
  constructor(private readonly refusedKey: string) {
    super();
  }
  override setItem(key: string, value: string): void {
    if (key === this.refusedKey) throw new Error("QuotaExceededError");
    super.setItem(key, value);
  }
}

describe("importing a file", () => {
  const file = (text: string) => new Blob([text], { type: "application/json" });
  const current = () => ({ memos: [memo("mine", 5)], todos: [todo("mine", 5)] });

  it("stores both lists and reports the file's counts", async () => {
    const storage = new MemoryStorage();
    const result = await importBackup(
      file(buildBackupJson(memos, todos, exportedAt)),
      "merge",
      current,
      storage,
    );
    expect(result.message).toBe("2개 메모와 2개 할 일을 병합했어요.");
    expect(JSON.parse(storage.getItem(memoStorageKey) ?? "[]")).toEqual(result.lists.memos);
    expect(JSON.parse(storage.getItem(todoStorageKey) ?? "[]")).toEqual(result.lists.todos);
    expect(result.lists.memos.map((entry) => entry.id)).toEqual(["m2", "m1", "mine"]);
  });

  it.each([memoStorageKey, todoStorageKey])(
    "puts back what was stored when the write of %s is refused",
    async (refusedKey) => {
      const storage = new StorageRefusing(refusedKey);
      const before = {
        [memoStorageKey]: ' [ {"id":"mine","text":"x"} ] ',
        [todoStorageKey]: "{broken",
      };
      for (const [key, text] of Object.entries(before))
        MemoryStorage.prototype.setItem.call(storage, key, text);
      const snapshot = () =>
        Array.from({ length: storage.length }, (_, i) => storage.key(i)).map((key) => [
          key,
          storage.getItem(key!),
        ]);
      const stored = snapshot();
      await expect(
        importBackup(file(buildBackupJson(memos, todos)), "replace", current, storage),
      ).rejects.toThrow(importFailedText);
      expect(snapshot()).toEqual(stored);
    },
  );

  it("fails with the file's text and writes nothing", async () => {
    const storage = new MemoryStorage();
    await expect(importBackup(file("[]"), "merge", current, storage)).rejects.toThrow(
      "포미젤 앱 백업 파일이 아니에요.",
    );
    expect(storage.length).toBe(0);
  });

  const read = (text: string) => importBackup(file(text), "replace", current, new MemoryStorage());

  it.each([
    ["a memo of 4,993 characters", { text: "가".repeat(4993) }, "가".repeat(1000)],
    [
      "a memo whose 1,000th unit opens a pair",
      { text: `${"가".repeat(999)}😀끝` },
      "가".repeat(999),
    ],
    ["a memo of 1,000 characters", { text: "나".repeat(1000) }, "나".repeat(1000)],
  ])("cuts %s to the pad's limit", async (_name, fields, text) => {
    const result = await read(buildBackupJson([{ ...memo("m1", 1), ...fields }], []));
    expect(result.lists.memos.map((entry) => entry.text)).toEqual([text]);
  });

  it("cuts a to-do title of 81 characters to 80", async () => {
    const result = await read(buildBackupJson([], [{ ...todo("t1", 1), title: "할".repeat(81) }]));
    expect(result.lists.todos[0]?.title).toBe("할".repeat(80));
  });

  it.each([
    ["an empty id", ""],
    ["a path", "../../etc/passwd"],
    ["200 characters", "m".repeat(200)],
    ["65 characters", "m".repeat(65)],
    ["letters outside ASCII", "메모-하나"],
    ["a blank", "memo one"],
  ])("gives a memo with %s an id a sticky note can have", async (_name, id) => {
    const result = await read(buildBackupJson([memo(id, 1, "글")], []));
    const [imported] = result.lists.memos;
    expect(imported?.text).toBe("글");
    expect(imported?.id).toMatch(/^[A-Za-z0-9-]{1,64}$/);
    expect(imported?.id).not.toBe(id);
  });

  it.each(["memo-1a2b", "Memo-OLD-7", "m".repeat(64)])(
    "keeps the sticky-note id %s",
    async (id) => {
      const result = await read(buildBackupJson([memo(id, 1)], []));
      expect(result.lists.memos.map((entry) => entry.id)).toEqual([id]);
    },
  );

  it("refuses a file that is not UTF-8 and writes nothing", async () => {
    const text = buildBackupJson([memo("m1", 1, "@@")], []);
    const [before, after] = text.split("@@");
    const eucKr = [0xbe, 0xc8, 0xb3, 0xe7]; // "안녕" in EUC-KR
    const bytes = [
      ...new TextEncoder().encode(before),
      ...eucKr,
      ...new TextEncoder().encode(after),
    ];
    const storage = new MemoryStorage();
    const chosen = new Blob([new Uint8Array(bytes)]);
    await expect(importBackup(chosen, "merge", current, storage)).rejects.toThrow(notUtf8Text);
    expect(storage.length).toBe(0);
  });

  it("reads a UTF-8 file that begins with a byte-order mark", async () => {
    const result = await read(`\uFEFF${buildBackupJson([memo("m1", 1, "안녕")], [])}`);
    expect(result.lists.memos.map((entry) => entry.text)).toEqual(["안녕"]);
  });

  it("applies the file to the lists as they are once it has been read", async () => {
    let lists = { memos: [memo("mine", 5, "처음")], todos: [todo("mine", 5)] };
    const text = buildBackupJson([memo("m1", 1)], [todo("t1", 1)]);
    // A sticky-note edit and a reminder mark land while the file is being read.
    const slow = {
      arrayBuffer: async () => {
        lists = {
          memos: [memo("mine", 9, "포스트잇에서 고친 글")],
          todos: [{ ...todo("mine", 5), notifiedAt: 7, updatedAt: 7 }],
        };
        return new TextEncoder().encode(text).buffer;
      },
    } as unknown as Blob;
    const result = await importBackup(slow, "merge", () => lists, new MemoryStorage());
    expect(result.lists.memos.find((entry) => entry.id === "mine")?.text).toBe(
      "포스트잇에서 고친 글",
    );
    expect(result.lists.todos.find((entry) => entry.id === "mine")?.notifiedAt).toBe(7);
  });
});

describe("reading back one's own export", () => {
  const file = (text: string) => new Blob([text], { type: "application/json" });
  const long = sortMemos([
    memo("memo-long", 20, "긴".repeat(1_500)),
    memo("memo_old-style", 15, "옛 ID"),
    memo("memo-short", 10, "짧은 글"),
  ]);
  const longTodos = sortTodos([
    { ...todo("todo-long", 500), title: "제".repeat(120) },
    todo("t2", 9),
  ]);

  it.each(["merge", "replace"] as const)(
    "changes nothing with %s, though the texts are over the limits",
    async (mode) => {
      const lists = { memos: long, todos: longTodos };
      const storage = new MemoryStorage();
      const text = buildBackupJson(lists.memos, lists.todos, exportedAt);
      const result = await importBackup(file(text), mode, () => lists, storage);
      expect(result.lists).toEqual(lists);
      expect(JSON.parse(storage.getItem(memoStorageKey) ?? "[]")).toEqual(lists.memos);
      expect(result.message).toBe(
        `3개 메모와 2개 할 일을 ${mode === "merge" ? "병합" : "교체"}했어요.`,
      );
    },
  );

  it("cuts an over-long text the current lists do not hold", async () => {
    const lists = { memos: [memo("memo-long", 20, "짧게 고친 글")], todos: [] };
    const text = buildBackupJson([memo("memo-long", 30, "긴".repeat(1_500))], [], exportedAt);
    const result = await importBackup(file(text), "merge", () => lists, new MemoryStorage());
    expect(result.lists.memos.map((entry) => entry.text)).toEqual(["긴".repeat(1_000)]);
  });

  it("finds a re-ided memo again, so three merges of the same file leave one copy", async () => {
    let lists = { memos: [memo("mine", 5)], todos: [] as TodoItem[] };
    const text = buildBackupJson([memo("메모 하나", 3, "옮겨 온 글")], [], exportedAt);
    for (let round = 0; round < 3; round += 1) {
      const held = lists;
      ({ lists } = await importBackup(file(text), "merge", () => held, new MemoryStorage()));
    }
    expect(lists.memos.map((entry) => [entry.id, entry.text])).toEqual([
      ["mine", "mine"],
      [importedMemoId("메모 하나"), "옮겨 온 글"],
    ]);
    expect(importedMemoId("메모 하나")).toMatch(/^[a-z0-9-]{1,64}$/);
    expect(importedMemoId("메모 둘")).not.toBe(importedMemoId("메모 하나"));
  });

  it("changes nothing for any memo list, whatever its ids and text lengths", () => {
    const memoArb = fc.record({
      id: fc.oneof(fc.string({ maxLength: 70 }), fc.stringMatching(/^[a-z0-9-]{1,64}$/)),
      text: fc.oneof(fc.string({ maxLength: 20 }), fc.string({ minLength: 995, maxLength: 1_100 })),
      color: fc.constantFrom("yellow", "pink", "mint", "lavender"),
      pinned: fc.boolean(),
      createdAt: fc.integer({ min: 0, max: 2 ** 42 }),
      updatedAt: fc.integer({ min: 0, max: 2 ** 42 }),
    });
    fc.assert(
      fc.property(fc.uniqueArray(memoArb, { selector: (m) => m.id, maxLength: 8 }), (list) => {
        const current = sortMemos(list);
        const parsed = parseBackup(buildBackupJson(current, [], exportedAt));
        expect(parsed.ok).toBe(true);
        if (!parsed.ok) return;
        expect(applyBackup({ memos: current, todos: [] }, parsed.backup, "merge").memos).toEqual(
          current,
        );
      }),
      { numRuns: 60 },
    );
  });
});
