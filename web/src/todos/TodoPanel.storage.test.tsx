// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { StorageFault } from "../storage/storageFault";
import { TodoPanel } from "./TodoPanel";
import type { TodoItem } from "./todoStore";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let view: HTMLDivElement;
const onChange = vi.fn<(items: TodoItem[]) => void>();

async function mount(saveFault: StorageFault | null, unreadable: StorageFault | null) {
  view = document.createElement("div");
  root = createRoot(view);
  await act(async () =>
    root!.render(
      <TodoPanel
        items={[]}
        onChange={onChange}
        saveFault={saveFault}
        unreadable={unreadable}
        onClose={() => {}}
      />,
    ),
  );
}

afterEach(async () => {
  await act(async () => root?.unmount());
  onChange.mockReset();
});

describe("the to-do list on a disk that takes no writes", () => {
  it("says why a change was not saved", async () => {
    await mount("unwritable", null);
    expect(view.querySelector(".save-failure")!.textContent).toBe(
      "저장 폴더에 쓸 수가 없어서 저장하지 못했어. 디스크를 한번 살펴봐 줘!",
    );
  });

  it("says storage could not be read instead of an empty list, and adds nothing", async () => {
    await mount(null, "full");
    const input = view.querySelector<HTMLInputElement>(".todo-compose input")!;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    await act(async () => {
      setter.call(input, "물 마시기");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const add = view.querySelector<HTMLButtonElement>(".todo-add")!;
    expect(add.disabled).toBe(true);
    await act(async () => add.click());
    expect(onChange).not.toHaveBeenCalled();
    expect(view.querySelector(".storage-unreadable")!.textContent).toBe(
      "저장 공간이 가득 차서 저장해 둔 걸 불러오지 못했어. 공간을 비운 다음 나를 다시 켜 줘!",
    );
    expect(view.querySelector(".panel-empty")).toBeNull();
    expect(view.querySelector(".todo-tabs")).toBeNull();
    expect(input.value).toBe("물 마시기");
  });
});
