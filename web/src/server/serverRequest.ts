import { httpRequest, type HttpResponse } from "../host/bridge";
import { serverOrigin } from "../config/serverOrigin";

export type ServerMethod = "GET" | "POST";

export const invalidAnswerText = "서버 응답 형식이 올바르지 않아요.";
export const requestFailedText = "서버 요청을 처리하지 못했어요.";

/** A failed server call; the message is the text the caller may show. */
export class ServerRequestError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ServerRequestError";
  }
}

export function isJsonObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** One request: through the host's relay under the host, the browser's fetch otherwise. */
export function sendServerRequest(
  url: string,
  method: ServerMethod = "GET",
  body?: unknown,
): Promise<HttpResponse> {
  return httpRequest({ method, url, body: body === undefined ? null : body });
}

export function serverUrlFor(path: string): string {
  return new URL(path, serverOrigin).toString();
}

function parseJsonBody(body: string): unknown {
  try {
    return JSON.parse(body) as unknown;
  } catch {
    throw new ServerRequestError(invalidAnswerText);
  }
}

/** The parsed JSON of a 2xx answer. The body is parsed before the status is judged. */
export async function requestServerJson<T = unknown>(
  path: string,
  method: ServerMethod = "GET",
  body?: unknown,
): Promise<T> {
  const answer = await sendServerRequest(serverUrlFor(path), method, body);
  const parsed = parseJsonBody(answer.body);
  if (answer.status < 200 || answer.status >= 300) {
    const withError = parsed !== null && typeof parsed === "object" && "error" in parsed;
    throw new ServerRequestError(
      withError ? String((parsed as { error: unknown }).error) : requestFailedText,
    );
  }
  return parsed as T;
}
