// Reads a JSON array of [input, base-or-null] pairs from the file named by the first argument and
// prints a JSON array of [parsed, href, hostname, pathname] answers of Node's URL class, in the same order.
"use strict";
const fs = require("node:fs");

const cases = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const answers = cases.map(([input, base]) => {
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    return [true, url.href, url.hostname, url.pathname];
  } catch {
    return [false, null, null, null];
  }
});
process.stdout.write(JSON.stringify(answers));
