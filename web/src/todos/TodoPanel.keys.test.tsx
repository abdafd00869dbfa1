// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TodoPanel } from "./TodoPanel";
import type { TodoItem } from "./todoStore";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
const onChange = vi.fn<(items: TodoItem[]) => void>();
const onEscape = vi.fn();
const escapeListener = (event: KeyboardEvent) => event.key === "Escape" && onEscape();

beforeEach(async () => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  window.addEventListener("keydown", escapeListener);
  await act(async () =>
    root.render(<TodoPanel items={[]} onChange={onChange} onClose={() => {}} />),
  );
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  window.removeEventListener("keydown", escapeListener);
  onChange.mockReset();
  onEscape.mockReset();
});

function typeTitle(text: string) {
  const input = host.querySelector<HTMLInputElement>(".todo-compose input")!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  setter.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
  return input;
}

function press(target: Element, key: string, isComposing: boolean) {
  const event = new KeyboardEvent("keydown", { key, isComposing, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

describe("keys while an input method composes", () => {
  it.each([
    [true, true, false, 0],
    [false, false, true, 1],
  ])(
    "composing %s: Enter held back %s, Escape reaches the widget %s, to-dos added %i",
    async (composing, held, reaches, added) => {
      const input = await act(async () => typeTitle("물 마시기"));
      await act(async () => {
        expect(press(input, "Enter", composing).defaultPrevented).toBe(held);
      });
      expect(onChange).toHaveBeenCalledTimes(added);
      if (added)
        expect(onChange.mock.calls[0]![0].map((todo) => todo.title)).toEqual(["물 마시기"]);
      await act(async () => {
        press(input, "Escape", composing);
      });
      expect(onEscape).toHaveBeenCalledTimes(reaches ? 1 : 0);
    },
  );
});

describe("Enter in the compose fields", () => {
  it.each([
    ["the repeat choice", "select"],
    ["the add button", "button.todo-add"],
  ])("leaves Enter on %s to the control itself", async (_name, selector) => {
    await act(async () => typeTitle("물 마시기"));
    await act(async () => {
      press(host.querySelector(`.todo-compose ${selector}`)!, "Enter", false);
    });
    expect(onChange).not.toHaveBeenCalled();
  });

  it("renders no form element, which the web view would keep after the panel closes", () => {
    expect(host.querySelector("form")).toBeNull();
  });
});
