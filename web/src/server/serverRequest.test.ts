// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { resolveServerUrl, serverOrigin } from "../config/serverOrigin";
import {
  invalidAnswerText,
  requestFailedText,
  requestServerJson,
  sendServerRequest,
} from "./serverRequest";

function relayAnswer(status: number, body: string) {
  return { status, body, contentType: "application/json", finalUrl: `${serverOrigin}/x` };
}

describe("resolveServerUrl", () => {
  it.each([
    ["https://cdn.example/a.png", "https://cdn.example/a.png"],
    ["http://plain.example/a", "http://plain.example/a"],
    ["/pomizell/images/a.png", `${serverOrigin}/pomizell/images/a.png`],
    ["images/a.png?x=1", `${serverOrigin}/images/a.png?x=1`],
    ["HTTPS://upper.example/a", "https://upper.example/a"],
  ])("%s", (text, expected) => {
    expect(resolveServerUrl(text)).toBe(expected);
  });
});

describe("requestServerJson through the host's relay", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = installFakeHost();
  });
  afterEach(() => host.remove());

  it("sends the resolved URL, the method and the body, and gives the parsed body", async () => {
    host.answer("http_request", () => relayAnswer(200, '{"ok":true}'));
    await expect(
      requestServerJson("/api/pomizell/community", "POST", { action: "sync" }),
    ).resolves.toEqual({
      ok: true,
    });
    expect(host.calls).toEqual([
      {
        command: "http_request",
        args: {
          request: {
            method: "POST",
            url: `${serverOrigin}/api/pomizell/community`,
            body: { action: "sync" },
          },
        },
      },
    ]);
  });

  it("sends a missing body as null", async () => {
    host.answer("http_request", () => relayAnswer(200, "[]"));
    await sendServerRequest(`${serverOrigin}/api/pomizell/bgm`);
    expect(host.calls[0]?.args).toEqual({
      request: { method: "GET", url: `${serverOrigin}/api/pomizell/bgm`, body: null },
    });
  });

  it.each([
    ["204 with an empty body", 204, "", invalidAnswerText],
    ["200 with a body that is not JSON", 200, "<html></html>", invalidAnswerText],
    ["500 with an error member", 500, '{"error":"점검 중이에요."}', "점검 중이에요."],
    ["500 with a numeric error member", 500, '{"error":42}', "42"],
    ["500 with an HTML body", 500, "<h1>Internal Server Error</h1>", invalidAnswerText],
    ["500 with JSON but no error member", 500, '{"message":"x"}', requestFailedText],
    ["404 with a JSON text", 404, '"not here"', requestFailedText],
    ["199 with an object", 199, "{}", requestFailedText],
  ])("%s fails with its text", async (_name, status, body, text) => {
    host.answer("http_request", () => relayAnswer(status, body));
    await expect(requestServerJson("/api/pomizell/dialogue")).rejects.toThrow(text);
  });

  it("passes the relay's rejection text through", async () => {
    host.answer("http_request", () => {
      throw "허용되지 않은 서버 주소예요.";
    });
    await expect(requestServerJson("/api/pomizell/dialogue")).rejects.toThrow(
      "허용되지 않은 서버 주소예요.",
    );
  });

  it("accepts any 2xx answer", async () => {
    host.answer("http_request", () => relayAnswer(299, "null"));
    await expect(requestServerJson("/api/pomizell/dialogue")).resolves.toBeNull();
  });
});

describe("sendServerRequest without the host", () => {
  afterEach(() => vi.unstubAllGlobals());

  function stubFetch(response: Response) {
    const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => response);
    vi.stubGlobal("fetch", fetchMock);
    return fetchMock;
  }

  it("fetches with a JSON body and its content type", async () => {
    const fetchMock = stubFetch(
      new Response('{"recordedAt":5}', {
        status: 201,
        headers: { "Content-Type": "application/json" },
      }),
    );
    const answer = await sendServerRequest(
      `${serverOrigin}/api/pomizell/desktop-telemetry`,
      "POST",
      {
        event: "heartbeat",
      },
    );
    expect(fetchMock).toHaveBeenCalledWith(`${serverOrigin}/api/pomizell/desktop-telemetry`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"event":"heartbeat"}',
      signal: expect.any(AbortSignal),
    });
    expect(answer).toMatchObject({
      status: 201,
      body: '{"recordedAt":5}',
      contentType: "application/json",
    });
  });

  it("sends no body and no content type when there is no body", async () => {
    const fetchMock = stubFetch(new Response("{}", { status: 200 }));
    const answer = await sendServerRequest(`${serverOrigin}/api/pomizell/bgm`);
    expect(fetchMock).toHaveBeenCalledWith(`${serverOrigin}/api/pomizell/bgm`, {
      method: "GET",
      signal: expect.any(AbortSignal),
    });
    expect(answer.contentType).toBe("text/plain;charset=UTF-8");
  });

  it("reports an absent content type as the empty text", async () => {
    const response = new Response(null, { status: 204 });
    response.headers.delete("content-type");
    stubFetch(response);
    await expect(sendServerRequest(`${serverOrigin}/x`)).resolves.toMatchObject({
      status: 204,
      body: "",
      contentType: "",
    });
  });

  it("gives up after the host's 15 s, as the relay does", async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal(
        "fetch",
        vi.fn(
          (_url: string, init?: RequestInit) =>
            new Promise((_resolve, reject) =>
              init?.signal?.addEventListener("abort", () => reject(init.signal?.reason)),
            ),
        ),
      );
      let outcome = "pending";
      const request = sendServerRequest(`${serverOrigin}/api/pomizell/bgm`).then(
        () => (outcome = "answered"),
        () => (outcome = "failed"),
      );
      await vi.advanceTimersByTimeAsync(14_999);
      expect(outcome).toBe("pending");
      await vi.advanceTimersByTimeAsync(1);
      await request;
      expect(outcome).toBe("failed");
    } finally {
      vi.useRealTimers();
    }
  });

  it("rejects on a network failure", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))),
    );
    await expect(requestServerJson("/api/pomizell/bgm")).rejects.toThrow("Failed to fetch");
  });
});
