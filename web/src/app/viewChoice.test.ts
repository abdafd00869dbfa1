import { describe, expect, it } from "vitest";
import { chooseView } from "./viewChoice";

const id64 = "a".repeat(64);
const id65 = "a".repeat(65);

describe("chooseView", () => {
  it.each([
    ["", "#sticky/Note-01", { view: "sticky", noteId: "Note-01" }],
    ["", `#sticky/${id64}`, { view: "sticky", noteId: id64 }],
    ["", `#sticky/${id65}`, { view: "main" }],
    ["", "#sticky/note_01", { view: "main" }],
    ["", "#sticky/note%2001", { view: "main" }],
    ["", "#sticky/", { view: "main" }],
    ["", "#sticky/abc/def", { view: "main" }],
    ["?view=sticky&noteId=MEMO-ABC", "", { view: "sticky", noteId: "MEMO-ABC" }],
    ["?view=sticky&noteId=memo%20with%20blank", "", { view: "sticky", noteId: "memo with blank" }],
    ["?view=sticky", "", { view: "main" }],
    ["?view=sticky&noteId=", "", { view: "main" }],
    ["?noteId=memo-1", "", { view: "main" }],
    ["?view=main&noteId=memo-1", "", { view: "main" }],
    ["?noteId=from-query", "#sticky/from-hash", { view: "sticky", noteId: "from-hash" }],
    ["?view=sticky&noteId=from-query", "#sticky/bad_id", { view: "sticky", noteId: "from-query" }],
    ["", "", { view: "main" }],
  ])("search %j with hash %j", (search, hash, expected) => {
    expect(chooseView(search, hash)).toEqual(expected);
  });
});
