// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { fetchAvatarCatalogue } from "./catalogueRequest";

let host: FakeHost;
let routes: Record<string, { status: number; body: string }>;

function requestsSent(): unknown[] {
  return host.calls.map((call) => (call.args as { request: unknown }).request);
}

beforeEach(() => {
  routes = {};
  host = installFakeHost();
  host.answer("http_request", (args) => {
    const { url } = (args as { request: { url: string } }).request;
    const route = routes[new URL(url).pathname] ?? { status: 200, body: "{}" };
    return { ...route, contentType: "application/json", finalUrl: url };
  });
});
afterEach(() => host.remove());

describe("the avatar catalogue request", () => {
  it("fetchAvatarCatalogue sends three requests and combines their lists", async () => {
    const entry = '{"id":"coat","category":"outfit","name":"코트","publishedAt":1,"layers":{}}';
    routes["/api/pomizell/avatar-assets"] = { status: 200, body: `{"assets":[1,${entry}]}` };
    routes["/api/pomizell/avatar-palettes"] = {
      status: 200,
      body: '{"palettes":[{"id":"mint","kind":"hair","files":{}}]}',
    };
    routes["/api/pomizell/avatar-age14-runtime"] = { status: 200, body: '{"assets":{}}' };
    await expect(fetchAvatarCatalogue()).resolves.toEqual({
      assets: [{ id: "coat", category: "outfit", name: "코트", publishedAt: 1, layers: {} }],
      palettes: [{ id: "mint", kind: "hair", name: "", publishedAt: 0, files: {} }],
      age14Assets: [],
    });
    expect(requestsSent()).toHaveLength(3);
  });

  it("fetchAvatarCatalogue fails when one of its requests fails", async () => {
    routes["/api/pomizell/avatar-palettes"] = { status: 502, body: '{"error":"팔레트 없음"}' };
    await expect(fetchAvatarCatalogue()).rejects.toThrow("팔레트 없음");
  });
});
