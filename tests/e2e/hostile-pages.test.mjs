// Messages a page should never send, and frames inside the page: the host refuses them and lives.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program } from "./support/harness.mjs";

let program;

before(async () => {
  program = await Program.start();
  await program.waitForPage();
});

after(async () => {
  await program?.stop();
});

async function hostAnswers() {
  assert.equal(
    await program.evaluate(
      `return await window.__POMIZELL_IPC__.invoke("native_notification_available");`,
    ),
    true,
  );
}

// Posts the text straight to the message handler of the page's main frame, past the bridge.
function postRaw(textExpression) {
  return program.evaluate(`
    try {
      return { value: await window.webkit.messageHandlers.pomizell.postMessage(${textExpression}) };
    } catch (error) {
      return { error: error?.message ?? String(error) };
    }`);
}

test("deeply nested calls are refused with a clear text, before anything recurses", async () => {
  const results = await program.evaluate(`
    const nest = (depth) => { let v = 0; for (let i = 0; i < depth; ++i) v = [v]; return v; };
    const out = {};
    for (const depth of [10, 62, 63, 1000]) {
      try {
        await window.__POMIZELL_IPC__.invoke("native_notification_available", { a: nest(depth) });
        out[depth] = "answered";
      } catch (error) {
        out[depth] = error;
      }
    }
    return out;`);
  // The message itself and its arguments are two levels: 62 levels inside make 64.
  assert.equal(results[10], "answered");
  assert.equal(results[62], "answered");
  assert.equal(results[63], "명령이 너무 깊이 중첩되어 있어요. 64단계까지만 읽어요.");
  assert.equal(results[1000], "명령이 너무 깊이 중첩되어 있어요. 64단계까지만 읽어요.");
  await hostAnswers();
});

test("a message without the main frame's key is refused unread, however it is made", async () => {
  const deep = await postRaw(`"[".repeat(100000) + "]".repeat(100000)`);
  assert.equal(deep.error, "이 페이지의 틀에서는 프로그램의 명령을 쓸 수 없어요.");
  const withNul = await postRaw(`'{"command":"native_notification_available"}\\u0000{}'`);
  assert.equal(withNul.error, "이 페이지의 틀에서는 프로그램의 명령을 쓸 수 없어요.");
  await hostAnswers();
});

test("frames made by the page cannot reach the host", async () => {
  const frames = await program.evaluate(`
    const made = [
      ["srcdoc", (f) => (f.srcdoc = "<p>inside</p>")],
      ["about:blank", (f) => (f.src = "about:blank")],
      ["same origin", (f) => (f.src = location.origin + "/index.html#sticky/x")],
    ];
    const out = {};
    for (const [name, load] of made) {
      const frame = document.createElement("iframe");
      load(frame);
      document.body.append(frame);
      await new Promise((done) => { frame.onload = done; setTimeout(done, 1500); });
      const inner = frame.contentWindow;
      let reach;
      try {
        const handler = inner.webkit?.messageHandlers?.pomizell;
        reach = handler
          ? await handler.postMessage('{"command":"shell:secret/get_access_code"}').then(
              () => "answered",
              (error) => error?.message ?? String(error),
            )
          : "no handler";
      } catch (error) {
        reach = "blocked: " + (error?.name ?? error);
      }
      out[name] = { bridge: inner && "__POMIZELL_IPC__" in inner, reach };
      frame.remove();
    }
    return out;`);
  for (const [name, seen] of Object.entries(frames)) {
    assert.equal(seen.bridge, false, `${name}: the frame has no bridge`);
    assert.equal(
      seen.reach,
      "이 페이지의 틀에서는 프로그램의 명령을 쓸 수 없어요.",
      `${name}: the frame's call is refused`,
    );
  }
  await hostAnswers();
});
