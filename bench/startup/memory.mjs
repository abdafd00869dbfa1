// Memory of a process tree: summed PSS (smaps_rollup) and the number of distinct physical pages the
// tree maps (pagemap). PSS moves with whatever else on the machine maps the same libraries; the
// distinct pages do not. Reading page frame numbers needs root (CAP_SYS_ADMIN).
import { closeSync, openSync, readFileSync, readSync, readdirSync } from "node:fs";

export const pageKiB = 4;

export function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [child, parent] of parents) {
      if (tree.has(parent) && !tree.has(child)) {
        tree.add(child);
        grew = true;
      }
    }
  }
  return [...tree];
}

export function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

// Private memory (USS): the pages only this process maps, clean or dirty. Unlike PSS it does not
// move when other processes start or end mapping the same libraries.
export function ussKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      for (const field of ["Private_Clean", "Private_Dirty"]) {
        total += Number(new RegExp(`^${field}:\\s+(\\d+)`, "m").exec(rollup)[1]);
      }
    } catch {}
  }
  return total;
}

// A process's private memory (KiB) by what it maps: the file's name, or "[anonymous]", "[heap]",
// "[stack]" for memory that no file backs.
export function privateByMapping(pid) {
  const kinds = new Map();
  let kind = "";
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) {
        kind = head[1]
          ? head[1]
              .split("/")
              .at(-1)
              .replace(/ \(deleted\)$/, "")
          : "[anonymous]";
        continue;
      }
      const field = /^Private_(?:Clean|Dirty):\s+(\d+)/.exec(line);
      if (field) kinds.set(kind, (kinds.get(kind) ?? 0) + Number(field[1]));
    }
  } catch {}
  return kinds;
}

// Of a process's private memory by mapping, what no file backs (heaps, stacks, anonymous
// mappings): what the process itself allocated. Unlike USS it does not count library pages that
// become private when other processes that mapped them end.
export function anonymousKiB(mappings) {
  let total = 0;
  for (const [kind, kiB] of mappings) if (kind.startsWith("[")) total += kiB;
  return total;
}

export function pssKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
    } catch {}
  }
  return total;
}

// The mappings of a process that hold resident pages, as [start, end) page numbers.
function residentRanges(pid) {
  const ranges = [];
  let current;
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const range = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
    if (range) {
      current = [Number(BigInt(`0x${range[1]}`) / 4096n), Number(BigInt(`0x${range[2]}`) / 4096n)];
      continue;
    }
    const rss = /^Rss:\s+(\d+)/.exec(line);
    if (rss && Number(rss[1]) > 0 && current) ranges.push(current);
  }
  return ranges;
}

const present = 1n << 63n;
const frameMask = (1n << 55n) - 1n;

// Adds the page frame numbers of every present page of `pid` to `frames`.
function addFrames(pid, frames) {
  const ranges = residentRanges(pid);
  const fd = openSync(`/proc/${pid}/pagemap`, "r");
  try {
    const chunkPages = 65536;
    const buffer = Buffer.alloc(chunkPages * 8);
    for (const [start, end] of ranges) {
      for (let page = start; page < end; page += chunkPages) {
        const count = Math.min(chunkPages, end - page);
        const read = readSync(fd, buffer, 0, count * 8, page * 8);
        for (let offset = 0; offset + 8 <= read; offset += 8) {
          const entry = buffer.readBigUInt64LE(offset);
          if (entry & present) frames.add(Number(entry & frameMask));
        }
      }
    }
  } finally {
    closeSync(fd);
  }
}

export function distinctPages(pids) {
  const frames = new Set();
  for (const pid of pids) {
    try {
      addFrames(pid, frames);
    } catch {}
  }
  frames.delete(0); // frame numbers read as 0 without the right to see them
  return frames.size;
}

export function treeMemory(root) {
  const pids = processTree(root);
  return {
    pssKiB: pssKiB(pids),
    distinctKiB: distinctPages(pids) * pageKiB,
    webProcesses: pids.filter((pid) => commandName(pid) === "WebKitWebProces").length,
  };
}
