// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { StorageFault } from "../storage/storageFault";
import { MemoPanel } from "./MemoPanel";
import type { Memo } from "./memoStore";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const memo: Memo = {
  id: "memo-1",
  text: "가득 찬 디스크에 적은 메모",
  color: "yellow",
  pinned: true,
  createdAt: 1,
  updatedAt: 1,
};

let root: Root | undefined;
let view: HTMLDivElement;

async function mount(props: {
  notes?: Memo[];
  saveFault?: StorageFault | null;
  unreadable?: StorageFault | null;
}) {
  const onChange = vi.fn();
  view = document.createElement("div");
  root = createRoot(view);
  await act(async () =>
    root!.render(
      <MemoPanel
        notes={props.notes ?? []}
        onChange={onChange}
        saveFault={props.saveFault}
        unreadable={props.unreadable}
        onOpenSticky={() => undefined}
        onClose={() => undefined}
      />,
    ),
  );
  return onChange;
}

async function compose(text: string) {
  const area = view.querySelector<HTMLTextAreaElement>(".memo-compose textarea")!;
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(area, text);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

afterEach(async () => {
  await act(async () => root?.unmount());
  root = undefined;
});

describe("the memo pad on a disk that takes no writes", () => {
  it.each<[StorageFault | null, string | null]>([
    [null, null],
    ["full", "저장 공간이 가득 차서 저장하지 못했어요."],
    ["read-only", "저장 폴더가 읽기 전용이라 저장하지 못했어. 쓰기가 되면 내가 다시 저장할게!"],
  ])("with the fault %s shows its line, and the memo on screen", async (fault, text) => {
    await mount({ notes: [memo], saveFault: fault });
    expect(view.querySelector(".save-failure")?.textContent ?? null).toBe(text);
    expect(view.querySelector(".memo-copy")!.textContent).toContain(memo.text);
  });

  it("says storage could not be read instead of showing an empty pad, and takes no memo", async () => {
    const onChange = await mount({ unreadable: "read-only" });
    await compose("여기 적은 건 화면에 남아");
    const save = view.querySelector<HTMLButtonElement>(".memo-save")!;
    expect(save.disabled).toBe(true);
    await act(async () => save.click());
    expect(onChange).not.toHaveBeenCalled();
    expect(view.textContent).toContain(
      "저장 폴더가 읽기 전용이라 저장해 둔 걸 불러오지 못했어. 쓸 수 있게 고친 다음 나를 다시 켜 줘!",
    );
    expect(view.textContent).not.toContain("저장한 메모가 아직 없어요.");
    expect(view.querySelector(".panel-header-actions span")!.textContent).toBe("--");
    expect(view.querySelector(".memo-search")).toBeNull();
    expect(view.querySelector<HTMLTextAreaElement>(".memo-compose textarea")!.value).toBe(
      "여기 적은 건 화면에 남아",
    );
  });
});
