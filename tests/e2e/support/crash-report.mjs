// What a test program left behind when a signal ended it: its core dump, kept under
// tests/artifacts/crashes/, with the backtrace of every thread from gdb, and the end of what it
// wrote to stderr (where a sanitizer writes its report). desktop-session.sh lifts the core size
// limit; the kernel's core_pattern says where the dump goes, by default "core" in the program's
// working folder, which the harness gives each program to itself.
import { execFile } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, renameSync, statSync } from "node:fs";
import { basename, dirname, isAbsolute, join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

// Signals whose default action writes a core dump.
const dumpingSignals = new Set([
  "SIGABRT",
  "SIGBUS",
  "SIGFPE",
  "SIGILL",
  "SIGQUIT",
  "SIGSEGV",
  "SIGSYS",
  "SIGTRAP",
  "SIGXCPU",
  "SIGXFSZ",
]);

function readSetting(path, fallback) {
  try {
    return readFileSync(path, "utf8").trim();
  } catch {
    return fallback;
  }
}

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// The files that core_pattern names for process `pid`, looked for in the folder it names (the
// process's working folder for a relative pattern).
export function coreFilesOf(pid, workingDir) {
  const pattern = readSetting("/proc/sys/kernel/core_pattern", "core");
  if (pattern.startsWith("|")) return { files: [], where: `piped to ${pattern.slice(1)}` };
  const absolute = isAbsolute(pattern) ? pattern : join(workingDir, pattern);
  const folder = dirname(absolute);
  let name = escapeRegExp(basename(absolute)).replace(/%(.)/g, (_, specifier) =>
    specifier === "p" ? String(pid) : specifier === "%" ? "%" : ".*",
  );
  if (!pattern.includes("%p") && readSetting("/proc/sys/kernel/core_uses_pid", "0") === "1") {
    name += `\\.${pid}`;
  }
  const matcher = new RegExp(`^${name}$`);
  let names = [];
  try {
    names = readdirSync(folder).filter((entry) => matcher.test(entry));
  } catch {
    // An unreadable folder holds no dump we can show.
  }
  return { files: names.map((entry) => join(folder, entry)), where: absolute };
}

async function backtrace(binary, core) {
  try {
    const { stdout } = await run(
      "gdb",
      [
        "-batch",
        "-nx",
        "-iex",
        "set debuginfod enabled off",
        "-ex",
        "info threads",
        "-ex",
        "thread apply all bt",
        binary,
        core,
      ],
      { encoding: "utf8", maxBuffer: 1 << 26, timeout: 120000 },
    );
    return stdout;
  } catch (error) {
    return `gdb could not read the dump: ${error.message}`;
  }
}

// The report for a program `binary` (process `pid`, working folder `workingDir`) that a signal
// ended, or null when the signal is not one of a fault (the tests' own SIGKILL, say). `stderr`
// answers what the program wrote there so far.
export async function crashReport({ binary, pid, workingDir, signal, stderr, artifactsDir }) {
  if (!dumpingSignals.has(signal)) return null;
  const lines = [`== ${basename(binary)} (pid ${pid}) ended by ${signal}`];
  const { files, where } = coreFilesOf(pid, workingDir);
  if (files.length === 0) {
    lines.push(`no core dump found (core_pattern: ${where}; core size limit lifted?)`);
  }
  for (const file of files) {
    const kept = join(artifactsDir, "crashes", `${basename(binary)}-${pid}.core`);
    mkdirSync(dirname(kept), { recursive: true });
    let shown = file;
    try {
      renameSync(file, kept);
      shown = kept;
    } catch {
      // Another file system: read it where it is.
    }
    lines.push(`core dump: ${shown} (${statSync(shown).size} bytes)`);
    lines.push(await backtrace(binary, shown));
  }
  // Read last: by now the pipe has brought what the program wrote just before it ended.
  const tail = stderr().split("\n").slice(-80).join("\n");
  if (tail.trim()) lines.push("-- the end of its stderr --", tail);
  return lines.join("\n");
}
