// The harness's account of a program that a fault ends: the program is sent SIGABRT, as a failed
// assertion or a sanitizer raises it, and the report must hold its core dump and every thread's
// backtrace. (A SIGSEGV sent from outside is no test: the JavaScript engine's fault handler takes
// the first one as a fault of its own.)
import assert from "node:assert/strict";
import { existsSync, rmSync } from "node:fs";
import { test } from "node:test";

import { Program } from "./support/harness.mjs";

test("a program ended by SIGABRT leaves its core dump and the backtrace of its threads", async () => {
  const program = await Program.start();
  await program.waitForPage();
  program.process.kill("SIGABRT");
  assert.deepEqual(await program.exited, { code: null, signal: "SIGABRT" });

  const report = (await program.crash) ?? "";
  assert.match(report, /ended by SIGABRT/);
  const kept = /core dump: (\S+) \(\d+ bytes\)/.exec(report)?.[1];
  assert.ok(kept && existsSync(kept), report);
  rmSync(kept); // this one was asked for
  assert.match(report, /Thread 1 /);
  assert.match(report, /in main\(\) \(\) at .*e2e_program\.cpp/);
});

// SIGTERM quits the program in order (session-end.test.mjs); SIGKILL ends it by a signal that is
// no fault.
test("a program ended by the tests' SIGKILL leaves no crash report", async () => {
  const program = await Program.start();
  await program.waitForPage();
  program.process.kill("SIGKILL");
  assert.deepEqual(await program.exited, { code: null, signal: "SIGKILL" });
  assert.equal(await program.crash, null);
});
