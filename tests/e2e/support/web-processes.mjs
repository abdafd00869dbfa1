// The program's web processes, found from outside through /proc.
import { readFileSync, readdirSync } from "node:fs";

import { sleep } from "./harness.mjs";

/** The WebKit web processes among the descendants of `root`. */
export function webProcesses(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), { parent: Number(fields[1]), comm: stat.split("(")[1] });
    } catch {}
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, { parent }] of parents) {
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  return [...tree].filter((pid) => parents.get(pid)?.comm.startsWith("WebKitWebProces"));
}

/**
 * The web process among `candidates` that runs `window`'s page: while a web process is stopped,
 * only the windows whose pages it runs leave a script unanswered.
 */
export async function processOf(program, window, candidates) {
  for (const pid of candidates) {
    process.kill(pid, "SIGSTOP");
    const answer = program.evaluate("return true", window);
    const stalled = await Promise.race([answer.then(() => false), sleep(1000).then(() => true)]);
    process.kill(pid, "SIGCONT");
    await answer;
    if (stalled) return pid;
  }
  return undefined;
}
