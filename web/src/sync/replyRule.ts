import { isSameId, storedId } from "../alerts/storedId";
import type { ReplyState } from "../server/replyState";
import type { RuntimeMemory } from "./runtimeMemory";
import type { RuleResult } from "./snapshotRules";

/** A reply or reaction not announced before becomes one alert; waiting, or the same event, nothing. */
export function replyRule(state: ReplyState, memory: RuntimeMemory, now: number): RuleResult {
  if (state.state === "waiting" || isSameId(memory.lastReplyEventId, state.eventId)) {
    return { patch: {}, alerts: [] };
  }
  return {
    patch: { lastReplyArrivedAt: state.arrivedAt, lastReplyEventId: storedId(state.eventId) },
    alerts: [
      {
        category: "reply",
        alert: {
          id: `reply-${state.eventId}`,
          kind: "reply",
          title: "문자 답장이 왔어!",
          body: "답장 내용을 확인해 줘!",
          createdAt: now,
          action: { type: "open-reply" },
        },
        texts: { title: "문자 답장이 왔어!", body: "누르면 포미의 답장을 확인할 수 있어요." },
      },
    ],
  };
}
