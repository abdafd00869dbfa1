import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent,
} from "react";
import {
  closeCurrentWindow,
  setCurrentWindowAlwaysOnTop,
  showCurrentWindowWhenReady,
  startResizeFromSouthEast,
  startWindowDrag,
} from "../host/bridge";
import { holdKeysWhileComposing } from "../panels/keyboard";
import { storageFault } from "../panels/storageHealth";
import {
  faultRecheckMs,
  saveFailureTexts,
  unreadableStorageTexts,
  type StorageFault,
} from "../storage/storageFault";
import {
  loadMemos,
  memoColors,
  subscribeStoredMemos,
  updateStoredMemo,
  type Memo,
} from "../memos/memoStore";
import "./StickyNoteView.css";

const ignore = (): void => undefined;
const savedStatusDelayMs = 450;

function findMemo(list: readonly Memo[], noteId: string): Memo | null {
  return list.find((memo) => memo.id === noteId) ?? null;
}

/** Moves the window when the header itself (not one of its buttons) is pressed. */
function dragFromHeader(event: PointerEvent<HTMLElement>): void {
  if (event.button !== 0 || (event.target as Element).closest("button")) return;
  startWindowDrag().catch(ignore);
}

/**
 * One memo in its own window: edits its text, colour and pin in storage at every change. "저장됨"
 * shows only once the host says the disk takes writes; while it does not, the note says why, asks
 * again every minute and stores what is on screen once it does.
 */
export function StickyNoteView({ noteId }: { noteId: string }) {
  const [memo, setMemo] = useState<Memo | null>(() => findMemo(loadMemos(), noteId));
  const [status, setStatus] = useState("저장됨");
  const statusTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // While web storage refuses the writes, the note keeps showing what was typed here rather than
  // the older stored text another window's write brings.
  const unsaved = useRef(false);
  const shown = useRef(memo);
  useLayoutEffect(() => {
    shown.current = memo;
  });
  // Only the answer to the latest question about the disk counts.
  const question = useRef(0);
  const recheck = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  // A memo missing from the first look, while the disk takes no writes, may be one that storage
  // could not read: the note says that rather than that the memo is gone.
  const [missingAtStart] = useState(() => memo === null);
  const [unreadable, setUnreadable] = useState<StorageFault | null>(null);

  useEffect(() => {
    showCurrentWindowWhenReady().catch(ignore);
  }, []);

  useEffect(() => {
    if (!missingAtStart) return;
    let live = true;
    void storageFault().then((fault) => {
      if (live) setUnreadable(fault);
    });
    return () => {
      live = false;
    };
  }, [missingAtStart]);

  useEffect(
    () =>
      subscribeStoredMemos((list) => {
        const found = findMemo(list, noteId);
        setMemo((shown) => (found && shown && unsaved.current ? shown : found));
      }),
    [noteId],
  );

  useEffect(
    () => () => {
      clearTimeout(statusTimer.current);
      clearInterval(recheck.current);
      question.current += 1;
    },
    [],
  );

  const stopAsking = () => {
    clearInterval(recheck.current);
    recheck.current = undefined;
  };

  const failed = useCallback((fault: StorageFault) => {
    unsaved.current = true;
    clearTimeout(statusTimer.current);
    setStatus(saveFailureTexts[fault]);
    recheck.current ??= setInterval(() => void askAgainRef.current(), faultRecheckMs);
  }, []);

  /** Stores the change; the memo shown is the changed one whether or not the write landed. */
  const store = useCallback(
    (patch: Partial<Memo>): boolean => {
      question.current += 1;
      const { memo: updated, saved } = updateStoredMemo(noteId, patch);
      if (updated) setMemo(updated);
      unsaved.current = !saved;
      if (!saved) failed("full");
      return saved;
    },
    [noteId, failed],
  );

  /** Says "저장됨" once the host says the disk takes writes; else why not. */
  const confirmSaved = useCallback(async () => {
    const asked = ++question.current;
    const fault = await storageFault();
    if (asked !== question.current) return;
    if (fault) return failed(fault);
    stopAsking();
    setStatus("저장됨");
  }, [failed]);

  // Every minute while a change did not reach the disk: once it takes writes, the memo as shown
  // is stored again (with a new `updatedAt`, so the engine writes it).
  const askAgainRef = useRef(async (): Promise<void> => undefined);
  useLayoutEffect(() => {
    askAgainRef.current = async () => {
      const asked = ++question.current;
      const fault = await storageFault();
      if (asked !== question.current) return;
      if (fault) return failed(fault);
      const current = shown.current;
      if (current && store({ text: current.text, color: current.color })) await confirmSaved();
    };
  });

  const saveWithStatus = useCallback(
    (patch: Partial<Memo>) => {
      setStatus("저장 중…");
      if (!store(patch)) return;
      clearTimeout(statusTimer.current);
      statusTimer.current = setTimeout(() => void confirmSaved(), savedStatusDelayMs);
    },
    [store, confirmSaved],
  );

  // The pin is stored without touching the status; text typed here that storage refused goes
  // along with it. A window that could not be pinned (or unpinned) keeps the memo's flag as it was.
  const flipPin = async () => {
    if (!memo) return;
    const pinned = !memo.pinned;
    const typed = unsaved.current ? { text: memo.text, color: memo.color } : {};
    if (store({ ...typed, pinned }) && "text" in typed) void confirmSaved();
    try {
      await setCurrentWindowAlwaysOnTop(pinned);
    } catch {
      store({ ...typed, pinned: !pinned });
    }
  };

  const close = () => void closeCurrentWindow().catch(ignore);

  if (!memo) {
    return (
      <main className="sticky-note missing" data-note-id={noteId}>
        <p>{unreadable ? unreadableStorageTexts[unreadable] : "메모를 찾지 못했어요."}</p>
        <button type="button" onClick={close}>
          닫기
        </button>
      </main>
    );
  }

  return (
    <main className="sticky-note" data-note-id={noteId} data-color={memo.color}>
      <header className="sticky-header" data-drag-region onPointerDown={dragFromHeader}>
        <span data-drag-region>MEMO</span>
        <div>
          <button
            type="button"
            data-active={memo.pinned}
            aria-pressed={memo.pinned}
            title={memo.pinned ? "항상 위 끄기" : "항상 위 켜기"}
            aria-label={memo.pinned ? "항상 위 끄기" : "항상 위 켜기"}
            onClick={() => void flipPin()}
          >
            ◆
          </button>
          <button type="button" aria-label="포스트잇 닫기" onClick={close}>
            ×
          </button>
        </div>
      </header>
      <div className="sticky-color-picker" role="group" aria-label="포스트잇 색상">
        {memoColors.map((color) => (
          <button
            key={color}
            type="button"
            data-color={color}
            data-active={memo.color === color}
            aria-pressed={memo.color === color}
            aria-label={`${color} 색상`}
            onClick={() => saveWithStatus({ color })}
          />
        ))}
      </div>
      <textarea
        aria-label="MEMO"
        maxLength={1000}
        value={memo.text}
        onKeyDown={holdKeysWhileComposing}
        onChange={(event) => saveWithStatus({ text: event.currentTarget.value })}
      />
      <footer>
        <span className="sticky-save-status" role="status">
          {status}
        </span>
        <button
          type="button"
          className="sticky-resize"
          aria-label="포스트잇 크기 조절"
          title="크기 조절"
          onPointerDown={() => void startResizeFromSouthEast().catch(ignore)}
        >
          ◢
        </button>
      </footer>
    </main>
  );
}
