// Scripted answer sequences for the fake server: a test sets, for one endpoint, the answers of the
// next requests in order (for example the snapshots of three polls, or a failed room lookup and
// then a code). Each request to the endpoint takes the next answer; once all are used, the last
// one repeats, or with "then": "routes" the route table answers again. An answer has the fields of
// a route (status, headers, json, body, bodyBase64, delayMs, bodyDelayMs); see README.md.
"use strict";

let sequences = [];

function matches(sequence, method, pathname, query) {
  if (sequence.method !== undefined && sequence.method !== method) return false;
  if (sequence.path !== pathname) return false;
  return sequence.query === undefined || sequence.query === query;
}

/** The answer for this request from the newest matching sequence, or null. */
function takeSequenceAnswer(method, pathname, query) {
  for (let i = sequences.length - 1; i >= 0; i -= 1) {
    const sequence = sequences[i];
    if (!matches(sequence, method, pathname, query)) continue;
    if (sequence.served < sequence.answers.length) {
      sequence.served += 1;
      return sequence.answers[sequence.served - 1];
    }
    if (sequence.then === "routes") continue;
    sequence.served += 1;
    return sequence.answers[sequence.answers.length - 1];
  }
  return null;
}

function checkSequence(sequence) {
  if (sequence === null || typeof sequence !== "object") return "a sequence must be an object";
  if (typeof sequence.path !== "string") return '"path" must be a text';
  if (!Array.isArray(sequence.answers) || sequence.answers.length === 0) {
    return '"answers" must be a list of at least one answer';
  }
  if (sequence.answers.some((answer) => answer === null || typeof answer !== "object")) {
    return "every answer must be an object";
  }
  if (sequence.then !== undefined && sequence.then !== "routes" && sequence.then !== "repeat") {
    return '"then" must be "repeat" or "routes"';
  }
  return null;
}

function describeSequences() {
  return sequences.map(({ method, path, query, answers, served }) => ({
    method,
    path,
    query,
    answers: answers.length,
    served,
  }));
}

function resetSequences() {
  sequences = [];
}

/**
 * POST /__control/sequences {"sequences": [...], "replace": false} adds (or replaces all)
 * sequences; GET /__control/sequences tells how many answers of each were served. Gives false
 * when the request is not one of these.
 */
function handleSequenceControl(method, pathname, body, reply) {
  if (pathname !== "/__control/sequences") return false;
  if (method === "GET") {
    reply(200, describeSequences());
    return true;
  }
  if (method !== "POST") return false;
  let update;
  try {
    update = JSON.parse(body.toString("utf8"));
  } catch {
    reply(400, { error: "the body is not JSON" });
    return true;
  }
  if (!Array.isArray(update?.sequences)) {
    reply(400, { error: '"sequences" must be an array' });
    return true;
  }
  const problem = update.sequences.map(checkSequence).find((text) => text !== null);
  if (problem) {
    reply(400, { error: problem });
    return true;
  }
  const added = update.sequences.map((sequence) => ({
    ...sequence,
    served: 0,
  }));
  sequences = update.replace ? added : [...sequences, ...added];
  reply(200, { ok: true, sequences: sequences.length });
  return true;
}

module.exports = { takeSequenceAnswer, handleSequenceControl, resetSequences };
