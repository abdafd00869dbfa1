// The panels on the real program: a memo pulled out as a sticky note and edited there, a to-do
// added with the keyboard, the start-at-login switch and its desktop entry, the access code typed
// into the settings panel.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";

import { findWindow, keyringCode, screenshot, settings, waitFor, x } from "./support/harness.mjs";
import { inPage, memoKey, openPanel, startWidget as startProgram } from "./support/widget-page.mjs";

const todoKey = "pomizell-desktop:todos:v1";
const autostartEntry = () =>
  join(process.env.XDG_CONFIG_HOME, "autostart", `${settings.applicationIdentifier}.desktop`);

let program;
after(async () => {
  await program?.stop();
});

test("a memo pulled out as a sticky note is edited there, seen in the pad, and comes back after a restart", async () => {
  program = await startProgram();
  await openPanel(program, "메모", ".memo-panel");
  await inPage(
    program,
    `type(document.querySelector(".memo-compose textarea"), "창가 화분에 물 주기");
     press("메모 저장");
     return null;`,
  );
  const [memo] = await waitFor(async () => {
    const list = JSON.parse(await program.evaluate(`return localStorage.getItem("${memoKey}")`));
    return list?.length === 1 && list;
  });
  assert.equal(memo.text, "창가 화분에 물 주기");
  const label = `sticky-${memo.id}`;

  await inPage(program, `press("포스트잇"); return null;`);
  await waitFor(async () => (await program.windows()).some((w) => w.label === label && w.visible), {
    what: "the sticky note window",
  });
  await program.waitForPage(label);
  await waitFor(() =>
    program.evaluate(`return !!document.querySelector(".sticky-note textarea")`, label),
  );
  assert.equal(
    await program.evaluate(`return document.querySelector(".sticky-note textarea").value`, label),
    "창가 화분에 물 주기",
  );

  await inPage(
    program,
    `type(document.querySelector(".sticky-note textarea"), "화분에 물 주고 창문 닫기");
     press("mint 색상");
     return null;`,
    label,
  );
  await waitFor(
    () =>
      program.evaluate(
        `const card = document.querySelector(".memo-card");
         return card?.querySelector("p")?.textContent === "화분에 물 주고 창문 닫기" &&
           card.dataset.color === "mint";`,
      ),
    { what: "the pad to show the sticky note's edit" },
  );
  await waitFor(
    () =>
      program.evaluate(
        `return document.querySelector(".sticky-save-status").textContent === "저장됨"`,
        label,
      ),
    { what: "the saved status" },
  );
  await screenshot("sticky-note-edited", await findWindow("포미 메모"));

  await program.stop();
  program = await startProgram();
  await waitFor(async () => (await program.windows()).some((w) => w.label === label && w.visible), {
    what: "the sticky note to come back",
  });
  await program.waitForPage(label);
  await waitFor(
    () =>
      program.evaluate(
        `const note = document.querySelector(".sticky-note");
         return note?.dataset.color === "mint" && note.querySelector("textarea").value === "화분에 물 주고 창문 닫기";`,
        label,
      ),
    { what: "the note as it was edited" },
  );
  await screenshot("sticky-note-after-restart", await findWindow("포미 메모"));
  await inPage(program, `press("포스트잇 닫기"); return null;`, label);
  await waitFor(async () => !(await program.windows()).some((w) => w.label === label), {
    what: "the note to close",
  });
  await program.stop();
  program = undefined;
});

test("a to-do typed into its panel is added with the keyboard's Enter, and the panel has no form for the web view to keep", async () => {
  program = await startProgram();
  await openPanel(program, "할 일", ".todo-panel");
  assert.equal(await program.evaluate(`return document.querySelectorAll("form").length`), 0);
  await inPage(
    program,
    `type(document.querySelector(".todo-compose input"), "저녁에 산책하기"); return null;`,
  );
  await x("xdotool", "windowactivate", "--sync", await findWindow("포미젤"));
  await x("xdotool", "key", "Return");
  const [todo] = await waitFor(async () => {
    const list = JSON.parse(await program.evaluate(`return localStorage.getItem("${todoKey}")`));
    return list?.length === 1 && list;
  });
  assert.equal(todo.title, "저녁에 산책하기");
  assert.equal(
    await program.evaluate(`return document.querySelector(".todo-compose input").value`),
    "",
  );
  await screenshot("todo-added-with-enter");
  await program.stop();
  program = undefined;
});

async function toggleState(name) {
  return inPage(program, `return byName(${JSON.stringify(name)}).dataset.on;`);
}

test("the start-at-login switch writes and removes the autostart entry; the widget reads it at start", async () => {
  program = await startProgram();
  await openPanel(program, "설정", ".settings-panel");
  assert.equal(existsSync(autostartEntry()), false);
  assert.equal(await toggleState("로그인 시 자동 실행"), "false");

  await inPage(program, `press("로그인 시 자동 실행"); return null;`);
  await waitFor(() => existsSync(autostartEntry()), { what: "the autostart entry" });
  assert.match(readFileSync(autostartEntry(), "utf8"), /^\[Desktop Entry\]\nType=Application\n/);
  await waitFor(async () => (await toggleState("로그인 시 자동 실행")) === "true");
  await screenshot("settings-autostart-on");

  // The stored field says off; the facility's answer at start wins.
  await program.evaluate(`
    const record = JSON.parse(localStorage.getItem("pomizell-desktop:settings:v1"));
    localStorage.setItem("pomizell-desktop:settings:v1", JSON.stringify({ ...record, autostart: false }));
    return null;`);
  await program.stop();
  program = await startProgram();
  await openPanel(program, "설정", ".settings-panel");
  await waitFor(async () => (await toggleState("로그인 시 자동 실행")) === "true", {
    what: "the switch on from the entry",
  });

  await inPage(program, `press("로그인 시 자동 실행"); return null;`);
  await waitFor(() => !existsSync(autostartEntry()), { what: "the entry removed" });
  await waitFor(async () => (await toggleState("로그인 시 자동 실행")) === "false");
});

test("an access code typed into the settings panel lands in the keyring and nowhere in web storage", async () => {
  program ??= await startProgram();
  await openPanel(program, "설정", ".settings-panel");
  await inPage(
    program,
    `type(document.querySelector(".text-setting input"), "12-34-56"); return null;`,
  );
  await waitFor(async () => (await keyringCode()) === "123456", {
    what: "the code in the keyring",
  });
  assert.equal(
    await program.evaluate(`return document.querySelector(".text-setting input").value`),
    "123456",
  );
  const storage = await program.evaluate(`return JSON.stringify({ ...localStorage })`);
  assert.ok(!storage.includes("123456"));

  await inPage(
    program,
    `type(document.querySelector(".text-setting input"), ""); document.execCommand("delete"); return null;`,
  );
  await waitFor(async () => (await keyringCode()) === null, { what: "the keyring cleared" });
});
