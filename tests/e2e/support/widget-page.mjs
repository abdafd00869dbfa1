// Speaking to the widget's page as a user does: its panels opened from the dock, memos written in
// its memo pad.
import { Program, pageHelpers, waitFor } from "./harness.mjs";

export const memoKey = "pomizell-desktop:memos:v1";

// Starts the program and answers it once its widget is drawn.
export async function startWidget(options) {
  const program = await Program.start(options);
  await program.waitForWidget();
  return program;
}

export function inPage(program, body, window = "main") {
  return program.evaluate(`${pageHelpers}\n${body}`, window);
}

export async function openPanel(program, label, selector) {
  if (await program.evaluate(`return !!document.querySelector("${selector}")`)) return;
  await inPage(
    program,
    `press(${JSON.stringify(label)}, document.querySelector(".pixel-dock")); return null;`,
  );
  await waitFor(() => program.evaluate(`return !!document.querySelector("${selector}")`), {
    what: `the ${selector}`,
  });
}

// The memos in the page's web storage.
export async function storedMemos(program) {
  return JSON.parse((await program.evaluate(`return localStorage.getItem("${memoKey}")`)) ?? "[]");
}

// Writes a memo in the memo pad and waits until the page has stored it; answers the stored list.
export async function addMemo(program, text) {
  await openPanel(program, "메모", ".memo-panel");
  const before = (await storedMemos(program)).length;
  await inPage(
    program,
    `type(document.querySelector(".memo-compose textarea"), ${JSON.stringify(text)});
     press("메모 저장");
     return null;`,
  );
  return waitFor(
    async () => {
      const list = await storedMemos(program);
      return list.length === before + 1 && list;
    },
    { what: `the memo "${text}" stored` },
  );
}
